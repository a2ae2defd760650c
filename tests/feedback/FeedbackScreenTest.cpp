// The feedback form, its finish screen and the feedback list in a window, on a
// navigation stack, against the stand-in feedback server and a real
// "recommend.db" in a temporary documents folder.
#include "core/recommend/RecommedHelper.h"
#include "core/recommend/RecommendEntity.h"
#include "feedback/FeedbackServer.h"
#include "api/PlatformServer.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UiLoader.h"
#include "screens/RecommendCell.h"
#include "screens/RecommendFinishViewController.h"
#include "screens/RecommendListViewController.h"
#include "screens/RecommendViewController.h"
#include "support/ScreenWindow.h"
#include "support/TempDocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <functional>
#include <gtest/gtest.h>

using Fault = standin::FeedbackServer::Fault;
using platform::ProgressHUD;
using platform::TextRange;
using platform::UIActionSheet;
using platform::UIAlertView;
using testsupport::waitUntil;

namespace {

// Builds a record as if already sent: recommendWithMsg sets the text and type, then the serial and
// time the list shows and polls by are filled in.
RecommendEntity stored(const QString &serial, const QString &text, const QString &time, int type)
{
    RecommendEntity e = RecommendEntity::recommendWithMsg(text, type);
    e.req_serial = serial;
    e.submit_time = time;
    return e;
}

QString labelText(QWidget *cell, int tag)
{
    auto *label = qobject_cast<QLabel *>(RecommendCell::viewWithTag(cell, tag));
    return label ? label->text() : QStringLiteral("<none>");
}

class FeedbackScreenTest : public testsupport::DocumentsTest {
protected:
    void SetUp() override
    {
        // Port 0 lets the server take any free port; a result above 0 means it is listening.
        ASSERT_GT(server.start(0), 0);
        const QString table = documents.filePath(QStringLiteral("ServerUrl.plist"));
        // The server's URL table is written into the documents folder and the environment variable
        // points at it, so the app's requests reach this server.
        ASSERT_TRUE(standin::writeStringTable(table, server.urlTable()));
        tableEnv.emplace("KELVORA_SERVER_URL_TABLE", table);
        // Every sheet shown is recorded as "title|button,button,…" and gets sheetAnswer as its
        // answer.
        UIActionSheet::setAnswerer([this](const UIActionSheet &sheet) -> std::optional<int> {
            sheets << sheet.title() + QLatin1Char('|') + sheet.buttonTitles().join(QLatin1Char(','));
            return sheetAnswer;
        });

        form = new RecommendViewController;
        // The form goes into a window on a navigation stack; settle lets its first load finish
        // before the test starts.
        screen.emplace(form);
        nav = screen->nav.get();
        settle();
    }

    void TearDown() override
    {
        // The window goes first, then background tasks are waited for and their queued events run;
        // the answerer is cleared last because its lambda captures this fixture, which is about to
        // be destroyed.
        screen.reset();
        ProgressHUD::waitForTasks(testsupport::kWaitLimitMs);
        QCoreApplication::processEvents();
        UIActionSheet::setAnswerer(nullptr);
    }

    // Waits until no task runs, no overlay covers the top screen and every alert is answered.
    void settle()
    {
        ASSERT_TRUE(waitUntil([&] {
            platform::ViewController *top = nav->topViewController();
            return ProgressHUD::runningTasks() == 0 && top->view()->findChildren<ProgressHUD *>().isEmpty()
                   && UIAlertView::visibleAlerts().isEmpty() && UIActionSheet::visibleSheets().isEmpty();
        }));
        // Runs events queued by the last step, so checks after settle see its results.
        QCoreApplication::processEvents();
    }

    void tap(platform::ViewController *screen, const char *button)
    {
        // The button is found by its outlet name; the name is printed if it is missing.
        auto *b = screen->outlet<QAbstractButton>(button);
        ASSERT_TRUE(b) << button;
        b->click();
        settle();
    }

    // Chooses the one row "我的反馈" of the form or the finish screen.
    RecommendListViewController *openList(platform::ViewController *from)
    {
        auto *table = from->outlet<platform::UITableView>("tableView");
        EXPECT_TRUE(table);
        if (!table)
            return nullptr;
        // The form and the finish screen each offer exactly one row, the one that opens the list.
        EXPECT_EQ(table->numberOfRowsInSection(0), 1);
        table->selectRowAtIndexPath({0, 0});
        settle();
        // Null when any other screen ends up on top.
        return qobject_cast<RecommendListViewController *>(nav->topViewController());
    }

    void shoot(QWidget *widget, const QString &name)
    {
        // The folder is created first so the save has somewhere to write.
        QDir().mkpath(QStringLiteral(KELVORA_SCREENSHOT_DIR));
        EXPECT_TRUE(platform::saveScreenshot(widget, QStringLiteral(KELVORA_SCREENSHOT_DIR "/") + name));
    }

    standin::FeedbackServer server;
    std::optional<testsupport::ScopedEnv> tableEnv;
    testsupport::AlertRecorder alertRecorder;
    // Refers to the recorder's list, so tests read and clear the alerts shown without going
    // through the recorder.
    QStringList &alerts = alertRecorder.shown;
    RecommendViewController *form = nullptr;
    // Optional so that TearDown can destroy the window before it waits for tasks.
    std::optional<testsupport::ScreenWindow> screen;
    platform::NavigationController *nav = nullptr;
    QStringList sheets;
    // An index into the sheet's buttons; with the four type buttons, 1 picks the second, 3 is
    // cancel and -1 is a touch beside the sheet.
    std::optional<int> sheetAnswer;
};

TEST_F(FeedbackScreenTest, AnEmptyTextIsNotSentAndBlanksAre)
{
    tap(form, "submitButton");
    // Alerts are recorded as "title|message|button"; this one has an empty title.
    EXPECT_EQ(alerts, QStringList{QStringLiteral("|请输入您的反馈信息|确定")});
    EXPECT_TRUE(server.submissions().isEmpty());
    EXPECT_EQ(nav->topViewController(), form);

    // A text of blanks only goes out like any other.
    alerts.clear();
    form->textView->setText(QStringLiteral("   "));
    tap(form, "submitButton");
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_EQ(server.submissions().size(), 1);
    // The blanks reach the server unchanged, not trimmed.
    EXPECT_EQ(server.submissions().at(0).value(QStringLiteral("opinion_content")), QStringLiteral("   "));
}

TEST_F(FeedbackScreenTest, TheTextTakesInsertionsUpTo200AndAnyDeletion)
{
    platform::UITextView *text = form->textView;
    ASSERT_TRUE(text);
    const QString t200(200, QLatin1Char('a'));
    struct Case {
        const char *what;
        QString before;
        TextRange range;
        QString replacement;
        bool accepted;
    } cases[] = {
        {"typing at 200 of 200", t200, {200, 0}, QStringLiteral("b"), true},
        {"typing at 201 of 201", t200 + 'b', {201, 0}, QStringLiteral("c"), false},
        {"a long paste at the start", QStringLiteral("x"), {0, 0}, QString(300, QLatin1Char('p')), true},
        {"deleting the last of 301", QString(301, QLatin1Char('p')), {300, 1}, QString(), true},
        {"replacing a selection after 200", QString(250, QLatin1Char('p')), {210, 5}, QStringLiteral("q"), false},
        {"the return key", QStringLiteral("路灯"), {2, 0}, QStringLiteral("\n"), false},
    };
    // The limit is checked against the length before the change, not after: at 200 one more
    // character is taken (giving 201), at 201 it is refused, and a 300-character paste into a
    // one-character text is taken (giving 301). Any deletion is taken, and a return key is always
    // refused.
    for (const Case &c : cases) {
        text->setText(c.before);
        EXPECT_EQ(text->replaceRange(c.range, c.replacement), c.accepted) << c.what;
        QString expected = c.before;
        if (c.accepted)
            expected.replace(c.range.location, c.range.length, c.replacement);
        EXPECT_EQ(text->text(), expected) << c.what;
    }

    // Through the keyboard: Return hides it and adds no line break; Backspace
    // shortens a text past the limit from its end.
    text->setText(QString(205, QLatin1Char('p')));
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Backspace);
    // 205 characters become 204: the deletion is taken although the text is past the limit.
    EXPECT_EQ(text->text().size(), 204);
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_FALSE(text->text().contains(QLatin1Char('\n')));
    EXPECT_FALSE(text->hasFocus());
}

TEST_F(FeedbackScreenTest, TheTypeSheetChoosesAndItsCancelKeepsTheType)
{
    // A fresh form starts with the opinion type.
    EXPECT_EQ(form->tag(), RecommendTypeOpinion);
    EXPECT_EQ(form->btn_type->text(), QStringLiteral("意见反馈"));

    sheetAnswer = 1;
    tap(form, "btn_type");
    // The expected sheet lists the four buttons, the opinion type first and cancel last, so answer
    // 1 picks the complaint type.
    EXPECT_EQ(sheets, QStringList{QStringLiteral("请选择反馈类型|投诉,障碍申告,取消").replace(
                          QStringLiteral("请选择反馈类型|"), QStringLiteral("请选择反馈类型|意见反馈,"))});
    EXPECT_EQ(form->tag(), RecommendTypeComplaint);
    EXPECT_EQ(form->btn_type->text(), QStringLiteral("投诉"));

    // The cancel button, and a touch beside the sheet, keep the type.
    for (int answer : {3, -1}) {
        sheetAnswer = answer;
        tap(form, "btn_type");
        EXPECT_EQ(form->tag(), RecommendTypeComplaint) << answer;
        EXPECT_EQ(form->btn_type->text(), QStringLiteral("投诉")) << answer;
    }
}

TEST_F(FeedbackScreenTest, ASubmitIsStoredOnlyOnceTheServerTookIt)
{
    // The third button, which the store later shows as the fault type.
    sheetAnswer = 2;
    tap(form, "btn_type");
    form->textView->setText(QStringLiteral("东街口的摄像头画面模糊，晚上几乎看不清路面。"));
    shoot(screen->window.get(), QStringLiteral("feedback-form.png"));

    // Refused: the alert, nothing stored, the form keeps the text.
    server.setSubmitFault(Fault::Refused);
    tap(form, "submitButton");
    EXPECT_EQ(alerts, QStringList{QStringLiteral("|意见提交失败，请确保手机可以正常访问网络!|确定")});
    // A read that fails counts as an empty list here; in both cases no record may exist.
    EXPECT_EQ(RecommedHelper::queryRecommendFromDB().value_or(RecommedHelper::Items{}).size(), 0);
    EXPECT_EQ(nav->topViewController(), form);
    EXPECT_EQ(form->textView->text(), QStringLiteral("东街口的摄像头画面模糊，晚上几乎看不清路面。"));

    // Taken: stored as sent, and the finish screen comes.
    alerts.clear();
    server.setSubmitFault(Fault::None);
    tap(form, "submitButton");
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_EQ(server.submissions().size(), 1);
    const auto sent = server.submissions().at(0);
    // The fault type chosen above goes out as "03".
    EXPECT_EQ(sent.value(QStringLiteral("opinion_type")), QStringLiteral("03"));
    const auto items = RecommedHelper::queryRecommendFromDB().value_or(RecommedHelper::Items{});
    ASSERT_EQ(items.size(), 1);
    // The stored record carries the serial the server received, so later polls can ask about it.
    EXPECT_EQ(items.at(0).req_serial, sent.value(QStringLiteral("req_serial")));
    EXPECT_EQ(items.at(0).opinion_content, QStringLiteral("东街口的摄像头画面模糊，晚上几乎看不清路面。"));
    EXPECT_EQ(items.at(0).recommend_type, RecommendTypeFault);
    EXPECT_EQ(items.at(0).status, QStringLiteral("0"));
    auto *finish = qobject_cast<RecommendFinishViewController *>(nav->topViewController());
    ASSERT_TRUE(finish);
    shoot(screen->window.get(), QStringLiteral("feedback-finish.png"));

    // Back on the form, a fresh one: nothing of what was sent is left to send again.
    tap(finish, "backButton");
    EXPECT_EQ(nav->topViewController(), form);
    EXPECT_EQ(form->textView->text(), QString());
    EXPECT_EQ(form->tag(), RecommendTypeOpinion);
}

// The server took the feedback but the store could not keep it (a damaged
// "recommend.db", or a folder in its place): the user learns that it was sent
// but cannot be followed here, instead of a plain success.
TEST_F(FeedbackScreenTest, AFeedbackSentButNotStoredIsToldAsSuch)
{
    const struct {
        const char *what;
        std::function<bool(const QString &)> spoil;
    } cases[] = {
        {"damaged store", [](const QString &path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                    && file.write(QByteArray(4096, '\x5a')) == 4096;
         }},
        {"a folder in its place", [](const QString &path) { return QDir().mkpath(path); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // dbinit gives the store's path; both a file and a folder there are removed so each spoil
        // starts from nothing.
        const QString store = RecommedHelper::dbinit();
        QFile::remove(store);
        QDir(store).removeRecursively();
        ASSERT_TRUE(c.spoil(store));
        alerts.clear();
        // Counted before each case so the second case checks only its own submission.
        const int sentBefore = int(server.submissions().size());

        form->textView->setText(QStringLiteral("公交站旁的摄像头没有画面"));
        tap(form, "submitButton");
        EXPECT_EQ(server.submissions().size(), sentBefore + 1);
        EXPECT_EQ(alerts, QStringList{QStringLiteral("|意见已提交，但本机无法保存此条反馈，将无法在本机查看回复|确定")});
        auto *finish = qobject_cast<RecommendFinishViewController *>(nav->topViewController());
        ASSERT_TRUE(finish) << "it was sent";
        // Back on the form for the next case.
        tap(finish, "backButton");
    }
}

TEST_F(FeedbackScreenTest, TheListShowsBothLayoutsGrownToTheirTexts)
{
    const QString longText = QStringLiteral("五四路与东街口交叉路口的摄像头从上周开始画面时常卡住，"
                                            "晚上路灯亮起后几乎看不清路面和车牌，希望尽快派人检修。");
    ASSERT_TRUE(RecommedHelper::addRecommendToDB(
        stored(QStringLiteral("S1"), longText, QStringLiteral("2026-12-14 09:00:03"), RecommendTypeOpinion)));
    ASSERT_TRUE(RecommedHelper::addRecommendToDB(
        stored(QStringLiteral("S2"), QStringLiteral("投诉客服态度"), QStringLiteral("2026-12-14 09:10:00"), RecommendTypeComplaint)));
    ASSERT_TRUE(RecommedHelper::addRecommendToDB(
        stored(QStringLiteral("S3"), QStringLiteral("其他"), QStringLiteral("2026-12-14 09:20:00"), 7)));
    // Only S1 gets an answer, with status "1"; S2 and S3 stay unanswered.
    server.setAnswers(QStringLiteral("S1"), QStringLiteral("1"),
                      {{QStringLiteral("9"), QStringLiteral("客服中心"), QString(),
                        QStringLiteral("您好，已通知维护单位今天下午到现场检修，预计明天恢复正常，感谢您的反馈与支持。"),
                        QStringLiteral("20261214102030")}});

    RecommendListViewController *list = openList(form);
    ASSERT_TRUE(list);
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_EQ(list->recommendCells().size(), 3);
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 3);

    // The layouts as the interface file holds them, to measure the growth.
    QList<QWidget *> templates = platform::UiLoader::loadTopLevelObjects(QStringLiteral("RecommendCell"));
    ASSERT_EQ(templates.size(), 2);
    QWidget *answeredTemplate = templates.at(0);
    QWidget *waitingTemplate = templates.at(1);
    auto y = [](QWidget *root, int tag) { return RecommendCell::viewWithTag(root, tag)->y(); };
    auto h = [](QWidget *root, int tag) { return RecommendCell::viewWithTag(root, tag)->height(); };

    RecommendCell *answered = list->recommendCells().at(0);
    EXPECT_EQ(answered->recommend().status, QStringLiteral("1"));
    ASSERT_TRUE(RecommendCell::viewWithTag(answered, RecommendCell::kAnswerTag));
    // g1 is how much the text label (111) grew over the file's layout, g2 how much the answer
    // label (555) grew.
    const int g1 = h(answered, 111) - h(answeredTemplate, 111);
    const int g2 = h(answered, 555) - h(answeredTemplate, 555);
    EXPECT_GT(g1, 0);
    EXPECT_GT(g2, 0);
    EXPECT_EQ(labelText(answered, 111), longText);
    EXPECT_EQ(labelText(answered, 222), QStringLiteral("我  2026-12-14 09:00:03"));
    EXPECT_EQ(labelText(answered, 444), QStringLiteral("[意见反馈]"));
    EXPECT_EQ(labelText(answered, 666), QStringLiteral("管理员  2026-12-14 10:20:30"));
    // Everything below the text moves down by g1, the answer's time label by g1 + g2, the type
    // label not at all; with g1 = 20 and g2 = 15, label 666 moves 35 down and the cell is 35
    // taller.
    EXPECT_EQ(y(answered, 222), y(answeredTemplate, 222) + g1);
    EXPECT_EQ(y(answered, 444), y(answeredTemplate, 444));
    EXPECT_EQ(y(answered, 555), y(answeredTemplate, 555) + g1);
    EXPECT_EQ(y(answered, 666), y(answeredTemplate, 666) + g1 + g2);
    EXPECT_EQ(answered->height(), answeredTemplate->height() + g1 + g2);
    // The table asks the list for row heights and gets the grown cell height.
    EXPECT_EQ(list->heightForRowAtIndexPath(list->tableView, {0, 0}), answered->height());

    RecommendCell *waiting = list->recommendCells().at(1);
    EXPECT_EQ(RecommendCell::viewWithTag(waiting, RecommendCell::kAnswerTag), nullptr);
    ASSERT_TRUE(RecommendCell::viewWithTag(waiting, RecommendCell::kWaitingTag));
    EXPECT_EQ(labelText(waiting, 444), QStringLiteral("[投诉]"));
    EXPECT_EQ(labelText(waiting, 222), QStringLiteral("我  2026-12-14 09:10:00"));
    // A one-line text is lower than the file's label: the growth is negative.
    const int w1 = h(waiting, 111) - h(waitingTemplate, 111);
    EXPECT_LT(w1, 0);
    // Labels below the text move up by as much as the text shrank, and so does the cell's bottom.
    EXPECT_EQ(y(waiting, 222), y(waitingTemplate, 222) + w1);
    EXPECT_EQ(y(waiting, 333), y(waitingTemplate, 333) + w1);
    EXPECT_EQ(waiting->height(), waitingTemplate->height() + w1);

    // A type word outside 1 to 3 stays as the interface file has it.
    EXPECT_EQ(labelText(list->recommendCells().at(2), 444), labelText(waitingTemplate, 444));
    qDeleteAll(templates);

    // The answer reached the store; the unanswered ones were asked about.
    EXPECT_EQ(server.polledSerials(), (QStringList{"S1", "S2", "S3"}));
    const auto items = RecommedHelper::queryRecommendFromDB().value_or(RecommedHelper::Items{});
    ASSERT_EQ(items.size(), 3);
    // The answer time is stored in the compact form the server sent, unlike the formatted label.
    EXPECT_EQ(items.at(0).respon_time, QStringLiteral("20261214102030"));
    shoot(screen->window.get(), QStringLiteral("feedback-list.png"));
}

TEST_F(FeedbackScreenTest, AFailedPollStillListsTheStoredRecordsUnderTheAlert)
{
    ASSERT_TRUE(RecommedHelper::addRecommendToDB(
        stored(QStringLiteral("S1"), QStringLiteral("一"), QStringLiteral("2026-12-14 09:00:01"), 1)));
    ASSERT_TRUE(RecommedHelper::addRecommendToDB(
        stored(QStringLiteral("S2"), QStringLiteral("二"), QStringLiteral("2026-12-14 09:00:02"), 1)));
    server.setAnswers(QStringLiteral("S1"), QStringLiteral("1"),
                      {{QStringLiteral("1"), QStringLiteral("客服"), QString(), QStringLiteral("已处理"),
                        QStringLiteral("2026-12-14 10:00:00")}});
    // The poll about S2 fails, after S1 was already asked about.
    server.setPollFault(Fault::Refused, QStringLiteral("S2"));

    RecommendListViewController *list = openList(form);
    ASSERT_TRUE(list);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("|加载数据失败，请确保手机可以正常访问网络!|确定")});
    // The failure is shown, but both stored records still fill the list.
    ASSERT_EQ(list->tableView->numberOfRowsInSection(0), 2);
    // The answer found before the failing exchange is stored and shown.
    EXPECT_EQ(labelText(list->recommendCells().at(0), 555), QStringLiteral("已处理"));

    // A server that is gone: the same.
    alerts.clear();
    server.stop();
    // The list is popped and opened again, so it polls anew against the stopped server.
    nav->popViewControllerAnimated(false);
    settle();
    list = openList(form);
    ASSERT_TRUE(list);
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 2);
}

// A store locked by another program past the wait, or damaged, is told as
// such: the alert says the stored feedback cannot be read, and no empty list
// passes for "no feedback". Once the lock is gone the records are all there.
TEST_F(FeedbackScreenTest, AStoreThatCannotBeReadIsToldNotListedAsEmpty)
{
    const QString path = documents.filePath(QStringLiteral("recommend.db"));
    const QString unreadable = QStringLiteral("|读取本机保存的反馈记录失败，请稍候重试|确定");
    for (const char *serial : {"S1", "S2"})
        ASSERT_TRUE(RecommedHelper::addRecommendToDB(
            stored(QString::fromLatin1(serial), QStringLiteral("一"), QStringLiteral("2026-12-14 09:00:01"), 1)));
    {
        // A second connection takes an exclusive transaction, held until this object leaves the
        // block; the list's read therefore finds the store locked.
        SQLite::Database holder(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE);
        holder.exec("begin exclusive");
        RecommendListViewController *list = openList(form);
        ASSERT_TRUE(list);
        EXPECT_EQ(alerts, QStringList{unreadable});
        EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 0);
        // A store that could not be read sends no polls.
        EXPECT_TRUE(server.polledSerials().isEmpty());
        nav->popViewControllerAnimated(false);
        settle();
    }
    // The lock has gone with holder, so the same store lists both records.
    alerts.clear();
    RecommendListViewController *list = openList(form);
    ASSERT_TRUE(list);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 2);
    nav->popViewControllerAnimated(false);
    settle();

    // Kept to prove below that the damaged store causes no further poll.
    const QStringList polled = server.polledSerials();
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file begins with the text SQLite files begin with, so the damage lies past the header.
    damaged.write(QByteArray("SQLite format 3") + QByteArray(4096, '\x5a'));
    damaged.close();
    alerts.clear();
    list = openList(form);
    ASSERT_TRUE(list);
    EXPECT_EQ(alerts, QStringList{unreadable});
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 0);
    EXPECT_EQ(server.polledSerials(), polled);
}

TEST_F(FeedbackScreenTest, NoRecordsListNothingAndTheDemoServerAnswersOnTheSecondPoll)
{
    // An empty store lists nothing, raises no alert and asks the server nothing.
    RecommendListViewController *list = openList(form);
    ASSERT_TRUE(list);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(server.polledSerials().isEmpty());
    nav->popViewControllerAnimated(false);
    settle();

    // Per the test's name, the server answers a record on its second poll.
    server.setAutoAnswer(true, 2);
    form->textView->setText(QStringLiteral("希望增加更多路况摄像头"));
    tap(form, "submitButton");
    // The finish screen is kept so the list can be opened from it twice.
    auto *finish = nav->topViewController();
    list = openList(finish);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->recommendCells().size(), 1);
    // The first poll finds no answer yet.
    EXPECT_EQ(list->recommendCells().at(0)->recommend().status, QStringLiteral("0"));
    nav->popViewControllerAnimated(false);
    settle();
    list = openList(finish);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->recommendCells().size(), 1);
    // The second poll finds the answer, and the list shows it after reopening.
    EXPECT_EQ(list->recommendCells().at(0)->recommend().status, QStringLiteral("1"));
    EXPECT_TRUE(alerts.isEmpty());
}

} // namespace
