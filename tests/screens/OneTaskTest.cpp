// A screen runs its task once, however the user presses keys while it runs and
// however often the screen appears meanwhile: real key events through the
// window and real re-appearances, against stand-in servers held slow.
#include "TabScreenFixture.h"

#include "core/recommend/RecommedHelper.h"
#include "core/recommend/RecommendEntity.h"
#include "feedback/FeedbackServer.h"
#include "platform/uikit/UIScrollView.h"
#include "screens/ActionPageViewController.h"
#include "screens/LoginVarloListViewController.h"
#include "screens/MemberLoginViewController.h"
#include "screens/RecommendFinishViewController.h"
#include "screens/RecommendViewController.h"
#include "screens/TraveViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

using platform::ProgressHUD;

namespace {

class OneTaskTest : public tabtest::TabScreenTest {
protected:
    // Shows the screen without waiting for its loads, which may be held.
    void open(platform::ViewController *root)
    {
        tabtest::TabScreenTest::open(root, false);
        window->activateWindow();
        QApplication::processEvents();
    }

    // A key pressed and released on the keyboard: it goes to whatever has the
    // window's focus, as the user's keys do.
    void press(Qt::Key key)
    {
        QTest::keyClick(window->windowHandle(), key);
        QCoreApplication::processEvents();
    }

    // Shows another screen over the top one and goes back: the screen below
    // appears again.
    void coverAndReturn()
    {
        nav->pushViewController(new platform::ViewController, false);
        QCoreApplication::processEvents();
        nav->popViewControllerAnimated(false);
        QCoreApplication::processEvents();
    }

    bool overlayRuns() const { return ProgressHUD::runningTasks() > 0; }

    // The feedback form, its submissions going to the stand-in feedback server.
    void openFeedbackForm(standin::FeedbackServer &feedback, RecommendViewController *&form)
    {
        ASSERT_GT(feedback.start(0), 0);
        QVariantMap table = platformServer.urlTable();
        table.insert(feedback.urlTable());
        ASSERT_TRUE(standin::writeStringTable(documents.filePath("ServerUrl.plist"), table));
        form = new RecommendViewController;
        open(form);
        settle();
    }

    // Once the login's cities are in: a Fuzhou member's name and password
    // typed, the focus in the password field, where Return logs in.
    void fillLogin(MemberLoginViewController *login)
    {
        settle();
        ASSERT_FALSE(login->areaArray().isEmpty());
        login->actionSheet(nullptr, 0);
        login->txf_userName->setText(QStringLiteral("fzhome"));
        login->txf_password->setText(QStringLiteral("Kv-2026 home"));
        login->txf_password->setFocus();
    }
};

TEST_F(OneTaskTest, KeysWhileALoginRunsDoNotLogInAgain)
{
    auto *login = new MemberLoginViewController(QStringLiteral("MemberLoginViewController"));
    open(login);
    ASSERT_NO_FATAL_FAILURE(fillLogin(login));

    platformServer.hold("/user/auth");
    press(Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return platformServer.count("/user/auth") == 1; }, 10000));
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Return, Qt::Key_Return, Qt::Key_Space})
        press(key);
    EXPECT_TRUE(overlayRuns()) << "the keys came while the login ran";
    platformServer.release("/user/auth");
    settle();

    EXPECT_EQ(platformServer.count("/user/auth"), 1);
    EXPECT_EQ(platformServer.count("/user/varlos"), 1);
    EXPECT_EQ(nav->viewControllers().size(), 2);
    EXPECT_TRUE(top<LoginVarloListViewController>());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OneTaskTest, KeysWhileAFeedbackIsSentDoNotSendItAgain)
{
    standin::FeedbackServer feedback;
    RecommendViewController *form = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFeedbackForm(feedback, form));
    form->textView->setText(QStringLiteral("画面常常卡住"));
    auto *submit = form->outlet<QAbstractButton>("submitButton");
    ASSERT_TRUE(submit);
    submit->setFocus();

    feedback.holdSubmits(true);
    press(Qt::Key_Space);
    ASSERT_TRUE(overlayRuns());
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Space, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Return})
        press(key);
    feedback.holdSubmits(false);
    settle();

    EXPECT_EQ(feedback.submissions().size(), 1);
    const std::optional<RecommedHelper::Items> stored = RecommedHelper::queryRecommendFromDB();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 1);
    EXPECT_EQ(nav->viewControllers().size(), 2);
    EXPECT_TRUE(top<RecommendFinishViewController>());
}

// Back from the thanks, the form holds nothing of the feedback sent: a second
// 提交 asks for a text instead of sending the same again.
TEST_F(OneTaskTest, AFeedbackSentLeavesAFreshFormThatCannotSendItAgain)
{
    standin::FeedbackServer feedback;
    RecommendViewController *form = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFeedbackForm(feedback, form));
    form->actionSheetClickedButtonAtIndex(1);
    ASSERT_EQ(form->btn_type->text(), QStringLiteral("投诉"));
    form->textView->setText(QStringLiteral("画面常常卡住"));
    auto *submit = form->outlet<QAbstractButton>("submitButton");
    ASSERT_TRUE(submit);
    submit->click();
    settle();
    ASSERT_TRUE(top<RecommendFinishViewController>());
    ASSERT_EQ(feedback.submissions().size(), 1);

    nav->popViewControllerAnimated(false);
    settle();
    ASSERT_EQ(top<RecommendViewController>(), form);
    EXPECT_EQ(form->textView->text(), QString());
    EXPECT_EQ(form->btn_type->text(), QStringLiteral("意见反馈"));
    EXPECT_EQ(form->tag(), int(RecommendTypeOpinion));
    shown.clear();
    submit->click();
    settle();
    EXPECT_EQ(shown, QStringList{QStringLiteral("|请输入您的反馈信息|确定")});
    EXPECT_EQ(feedback.submissions().size(), 1);
    EXPECT_EQ(top<RecommendViewController>(), form);
}

// Escape leaves a pushed screen while its load is held by a silent server, as
// it does when the screen is idle; the answer that comes afterwards pushes,
// alerts and stores nothing.
TEST_F(OneTaskTest, EscapeLeavesAScreenWhileItLoadsAndTheAnswerIsDropped)
{
    CoreManager::addLastArea(tabtest::fuzhou());
    const std::string refusal = ScriptedPlatform::refusal(QStringLiteral("维护中"));
    const struct {
        const char *name;
        bool login;
        std::vector<std::string> held;
        std::optional<std::string> answer;  // the stand-in's own answer when none
    } cases[] = {
        {"member login, accepted", true, {"/user/auth"}, std::nullopt},
        {"event page, refused", false, {"/action/page", "/action/videos"}, refusal},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        open(new platform::ViewController);
        const std::optional<QString> userNameBefore = CoreManager::getLastUserName();
        std::map<std::string, int> before;
        for (const std::string &path : c.held) {
            before[path] = platformServer.count(path);
            platformServer.hold(path);
            if (c.answer)
                platformServer.answer(path, *c.answer);
        }
        QPointer<platform::ViewController> screen;
        if (c.login) {
            auto *login = new MemberLoginViewController(QStringLiteral("MemberLoginViewController"));
            nav->pushViewController(login, false);
            ASSERT_NO_FATAL_FAILURE(fillLogin(login));
            press(Qt::Key_Return);
            screen = login;
        } else {
            auto *page = new ActionPageViewController(QStringLiteral("ActionPageViewController"));
            ActionInfo action;
            action.actionId = QStringLiteral("701");
            action.actionName = QStringLiteral("西湖灯会");
            page->actionInfo = action;
            nav->pushViewController(page, false);
            screen = page;
        }
        for (const std::string &path : c.held)
            ASSERT_TRUE(testsupport::waitUntil([&] { return platformServer.count(path) > before[path]; }, 10000));
        ASSERT_TRUE(overlayRuns());

        press(Qt::Key_Escape);
        EXPECT_EQ(nav->viewControllers().size(), 1) << "Escape left the screen while it loaded";
        for (const std::string &path : c.held)
            platformServer.release(path);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_FALSE(screen);
        EXPECT_EQ(nav->viewControllers().size(), 1) << "nothing pushed";
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(platformServer.count("/user/varlos"), 0);
        EXPECT_EQ(CoreManager::getLastUserName(), userNameBefore) << "nothing stored";
        for (const std::string &path : c.held)
            platformServer.answer(path, std::nullopt);
        nav.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The event page and the events tab, each appearing again while its loads
// are held: each load goes out once and its result is applied once; a load
// that then fails raises one alert.
TEST_F(OneTaskTest, AScreenAppearingAgainWaitsForItsRunningLoads)
{
    const std::string emptyPage = R"({"returnCode":"1","msg":"ok","varlos":[]})";
    const std::string noVideos = R"({"returnCode":"1","msg":"ok","videos":[]})";
    const std::string noEvents = R"({"returnCode":"1","msg":"ok","actions":[]})";
    const std::string refusal = ScriptedPlatform::refusal(QStringLiteral("维护中"));
    const struct {
        const char *name;
        bool eventPage;
        std::vector<std::pair<std::string, std::string>> loads;
    } cases[] = {
        {"event page", true, {{"/action/page", emptyPage}, {"/action/videos", noVideos}}},
        {"event page, loads failing", true, {{"/action/page", refusal}, {"/action/videos", refusal}}},
        {"events tab", false, {{"/action/recommend", noEvents}, {"/action/normal", noEvents}}},
        {"events tab, loads failing", false, {{"/action/recommend", refusal}, {"/action/normal", refusal}}},
    };
    CoreManager::addLastArea(tabtest::fuzhou());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool failing = c.loads.front().second == refusal;
        shown.clear();
        std::map<std::string, int> before;
        for (const auto &[load, reply] : c.loads) {
            before[load] = platformServer.count(load);
            platformServer.hold(load);
            platformServer.answer(load, reply);
        }
        ActionPageViewController *page = nullptr;
        if (c.eventPage) {
            open(new platform::ViewController);
            page = new ActionPageViewController(QStringLiteral("ActionPageViewController"));
            ActionInfo action;
            action.actionId = QStringLiteral("701");
            action.actionName = QStringLiteral("西湖灯会");
            page->actionInfo = action;
            nav->pushViewController(page, false);
        } else {
            open(new TraveViewController);
        }
        for (const auto &[load, reply] : c.loads)
            ASSERT_TRUE(testsupport::waitUntil([&, load = load] { return platformServer.count(load) > before[load]; }, 10000));
        coverAndReturn();
        coverAndReturn();
        for (const auto &[load, reply] : c.loads)
            platformServer.release(load);
        settle();

        for (const auto &[load, reply] : c.loads) {
            EXPECT_EQ(platformServer.count(load), before[load] + 1) << load;
            platformServer.answer(load, std::nullopt);
        }
        EXPECT_EQ(shown.size(), failing ? 2 : 0) << shown.join(QLatin1Char('\n')).toStdString();
        if (page && !failing) {
            ASSERT_TRUE(page->videoArray());
            EXPECT_EQ(page->scrollerView->contentSize(), QSizeF(320, 470 - 138));
        }
        nav.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
