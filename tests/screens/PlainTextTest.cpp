// Texts that come from a server, the feedback store or the address book are
// shown as the characters they hold on every screen that shows them: markup
// in them is neither drawn nor followed, so a picture file it names is never
// opened (watched with inotify on the file itself).
#include "TabScreenFixture.h"

#include "core/recommend/RecommedHelper.h"
#include "core/recommend/RecommendEntity.h"
#include "platform/uikit/ABPeoplePickerNavigationController.h"
#include "platform/uikit/Screenshot.h"
#include "screens/ActionPageViewController.h"
#include "screens/HomeViewController.h"
#include "screens/LoginVarloListViewController.h"
#include "screens/RecommendListViewController.h"
#include "screens/TraveViewController.h"
#include "map/SuperCityChooseViewController.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using platform::UIAlertView;

namespace {

// Counts the opens of one file since the last look.
class FileOpens {
public:
    explicit FileOpens(const QString &path)
    {
        // Non-blocking, so take can read until nothing is left instead of waiting.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0)
            watch_ = inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~FileOpens()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // False if either the inotify instance or the watch on the file could not be made.
    bool watching() const { return fd_ >= 0 && watch_ >= 0; }
    // Drains every pending event and counts the opens, so the next call counts only newer opens.
    int take()
    {
        int opens = 0;
        // Aligned so each event header can be read in place from the buffer.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            // With a non-blocking descriptor, an empty queue makes read fail, which ends the
            // count.
            if (n <= 0)
                return opens;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                opens += (event->mask & IN_OPEN) != 0;
                // Each record is its header plus len bytes of name, so this steps to the next
                // record.
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
    }

private:
    int fd_ = -1;
    int watch_ = -1;
};

// Compact JSON as a std::string, the form the scripted server answers with.
std::string json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A successful reply: returnCode "1", msg "ok", and the items under the given key.
std::string reply(const char *key, const QJsonArray &items)
{
    return json({{"returnCode", "1"}, {"msg", "ok"}, {QLatin1String(key), items}});
}

QJsonObject event(const QString &text)
{
    // The same text in the name, intro and content, so each field a screen might show carries it.
    return {{"actionId", "701"}, {"actionName", text}, {"intro", text}, {"content", text}, {"singleFlag", "0"}};
}

QJsonObject camera(const QString &id, const QString &name)
{
    // A camera in city 350100 that is online, with the text as its name.
    return {{"varloId", id}, {"puName", name}, {"cityId", "350100"}, {"isOnline", "1"}, {"typeCode", "1"}};
}

// A label that holds the text, how it reads it and whether it was drawn.
struct Seen {
    // Context and the label's objectName, joined with a slash, for failure messages.
    QString where;
    // The format the label was set to read its text in; every check wants PlainText.
    Qt::TextFormat format;
};

class PlainTextTest : public tabtest::TabScreenTest {
protected:
    void SetUp() override
    {
        TabScreenTest::SetUp();
        // A real picture file, so a label reading the text as markup would open it.
        picture = documents.filePath(QStringLiteral("local-picture.png"));
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(picture));
        // Watches only this file, so any open counted means something loaded the picture.
        opens.emplace(picture);
        ASSERT_TRUE(opens->watching());
        platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
        // Gives the screens a last-used area to start from.
        CoreManager::addLastArea(tabtest::fuzhou());
        // An alert is looked at while it is up, then answered with its first button.
        UIAlertView::setAnswerer([this](const UIAlertView &alert) -> std::optional<int> {
            shown.append(alert.message());
            look(const_cast<UIAlertView *>(&alert), QStringLiteral("alert"));
            // Screenshots only when the case has set a name, that is, for the second text.
            if (!shotName.isEmpty() && window)
                platform::saveScreenshot(window.get(), shotPath(shotName + QStringLiteral("-alert.png")));
            // Index 0 taps the first button, so a modal alert never blocks the test.
            return 0;
        });
        // URL requests are answered as opened without opening anything.
        platform::UIApplication::setURLOpener([](const QUrl &) { return true; });
    }

    void TearDown() override
    {
        TabScreenTest::TearDown();
        // Cleared after the base teardown, so nothing later opens a real URL.
        platform::UIApplication::setURLOpener(nullptr);
    }

    // Draws the widget with everything in it and notes each label holding the text.
    void look(QWidget *root, const QString &where)
    {
        // Painting the whole tree is what would make a markup label load its picture.
        root->grab();
        for (QLabel *label : root->findChildren<QLabel *>()) {
            // Only labels holding the whole fed text count; a cut or changed text is not matched.
            if (!label->text().contains(fed))
                continue;
            label->grab();
            seen.append({where + QLatin1Char('/') + label->objectName(), label->textFormat()});
        }
    }

    void openRoot(platform::ViewController *root) { open(root); }

    static QString shotPath(const QString &name)
    {
        // Makes the folder if needed before a path inside it is handed out.
        QDir().mkpath(QStringLiteral(KELVORA_SCREENSHOT_DIR));
        return QDir(QStringLiteral(KELVORA_SCREENSHOT_DIR)).filePath(name);
    }

    QString picture;
    std::optional<FileOpens> opens;
    // Where the case's pictures go; empty: none taken.
    QString shotName;
    // The text the current case feeds to the screen, matched against label texts.
    QString fed;
    QList<Seen> seen;
};

TEST_F(PlainTextTest, TheWatchSeesAPictureThatMarkupLoads)
{
    // What the screens must never do: a label left to guess takes the text
    // as markup and opens the file.
    QLabel guessing;
    guessing.setText(QStringLiteral("<h1>x</h1><img src=\"%1\">").arg(picture));
    guessing.resize(200, 100);
    guessing.grab();
    // Shows the watch can see an open, so a zero count in the other test means something.
    EXPECT_GT(opens->take(), 0);
}

TEST_F(PlainTextTest, ServerAndUserTextsAreShownAsSent)
{
    using Show = std::function<void(const QString &)>;
    const struct {
        const char *what;
        Show show;
    } cases[] = {
        {"a camera name (event page)",
         [this](const QString &text) {
             platformServer.answer("/action/page", reply("varlos", {camera("c1", text)}));
             platformServer.answer("/action/videos", reply("videos", {}));
             openRoot(new platform::ViewController);
             // The event page is pushed over a blank root, with the id the canned replies are for.
             auto *page = new ActionPageViewController(QStringLiteral("ActionPageViewController"));
             ActionInfo action;
             action.actionId = QStringLiteral("701");
             page->actionInfo = action;
             nav->pushViewController(page, false);
             settle();
         }},
        {"an area name (hot cities)",
         [this](const QString &text) {
             platformServer.answer("/area/havedatas",
                                     reply("areas", {QJsonObject{{"areaCode", "350100"}, {"areaName", text},
                                                                 {"parentCode", "350000"}, {"count", 3}}}));
             openRoot(new SuperCityChooseViewController(QStringLiteral("SuperCityChooseViewController")));
         }},
        {"an event name and content (events tab and its page)",
         [this](const QString &text) {
             platformServer.answer("/action/recommend", reply("actions", {event(text)}));
             platformServer.answer("/action/normal", reply("actions", {event(text)}));
             platformServer.answer("/action/page", reply("varlos", {}));
             platformServer.answer("/action/videos", reply("videos", {}));
             auto *tab = new TraveViewController;
             openRoot(tab);
             // The list is checked before selecting a row, since selecting pushes the event's page
             // on top.
             look(window.get(), QStringLiteral("tab"));
             // Selecting the first row opens the event's page, where name and content are shown
             // again.
             tab->tav_list->selectRowAtIndexPath({0, 0});
             settle();
         }},
        {"a member camera name",
         [this](const QString &text) {
             platformServer.answer("/user/varlos", reply("varlos", {camera("m1", text)}));
             auto *list = new LoginVarloListViewController(QStringLiteral("LoginVarloListViewController"));
             list->userName = QStringLiteral("member");
             list->password = QStringLiteral("secret");
             list->areaCode = QStringLiteral("350100");
             openRoot(list);
         }},
        {"a version memo",
         [this](const QString &text) {
             platformServer.answer("/version/check",
                                     json({{"returnCode", "1"}, {"msg", "ok"},
                                           {"clientVersion", QJsonObject{{"clientName", "Kelvora"},
                                                                         {"filePath", "http://127.0.0.1/k.tar.gz"},
                                                                         {"forceVersion", "0"}, {"memo", text},
                                                                         {"nversion", "10"}, {"sversion", "1.4"}}}}));
             openRoot(new HomeViewController);
         }},
        {"a server refusal",
         [this](const QString &text) {
             platformServer.answer("/action/normal", json({{"returnCode", "0"}, {"msg", text}}));
             openRoot(new TraveViewController);
         }},
        {"a feedback text and its answer",
         [this](const QString &text) {
             // Feedback stored in the local database, with the text both as the message and as its
             // answer.
             RecommendEntity item = RecommendEntity::recommendWithMsg(text, 1);
             item.req_serial = QStringLiteral("20260101120000123456");
             item.submit_time = QStringLiteral("2026-01-01 12:00:00");
             item.status = QStringLiteral("1");
             item.respon_content = text;
             item.respon_time = QStringLiteral("2026-01-02 09:30:00");
             ASSERT_TRUE(RecommedHelper::addRecommendToDB(item));
             openRoot(new RecommendListViewController);
         }},
        {"a contact name in the picker",
         [this](const QString &text) {
             // Static, so the folder outlives the lambda until the picker has read the card.
             static QTemporaryDir contacts;
             QFile card(contacts.filePath(QStringLiteral("friends.vcf")));
             ASSERT_TRUE(card.open(QIODevice::WriteOnly | QIODevice::Truncate));
             card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + text.toUtf8()
                        + "\r\nTEL;TYPE=CELL:13812345678\r\nEND:VCARD\r\n");
             card.close();
             // Points the picker at this folder only while the lambda runs.
             const testsupport::ScopedEnv env("KELVORA_CONTACTS_DIR", contacts.path());
             auto *picker = new platform::ABPeoplePickerNavigationController;
             openRoot(picker);
             // The address book is read off the main thread.
             ASSERT_TRUE(testsupport::waitUntil([picker] { return picker->isLoaded(); }));
         }},
    };
    // One text with an image naming the picture, one with inline bold, each shown on every screen.
    const QStringList texts{QStringLiteral("<h1>x</h1><img src=\"%1\">").arg(picture), QStringLiteral("a<b>c</b>d")};
    for (const auto &c : cases) {
        for (const QString &text : texts) {
            SCOPED_TRACE(std::string(c.what) + ": " + text.toStdString());
            fed = text;
            seen.clear();
            shown.clear();
            // Drops opens from earlier steps, such as saving or earlier cases, before this case is
            // counted.
            opens->take();
            // Screenshots only for the second text, each named by the case's index in the array.
            shotName = text == texts.last() ? QStringLiteral("plain-text-%1").arg(int(&c - cases)) : QString();
            c.show(text);
            settle();
            look(window.get(), QStringLiteral("screen"));
            if (!shotName.isEmpty()) {
                EXPECT_TRUE(platform::saveScreenshot(window.get(), shotPath(shotName + QStringLiteral(".png"))));
            }

            // Without a match the format loop below checks nothing, so the text must be found in
            // some label.
            EXPECT_FALSE(seen.isEmpty()) << "no label shows the text";
            for (const Seen &s : seen)
                EXPECT_EQ(s.format, Qt::PlainText) << s.where.toStdString();
            // The picture must not be opened while the screen or its alerts were painted.
            EXPECT_EQ(opens->take(), 0) << "the named picture was opened";

            nav.reset();
            window.reset();
            // Deferred deletes are flushed so the old screen's widgets are gone before the next
            // case.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            // Clears every canned answer so one case's replies never reach the next.
            for (const char *path : {"/action/page", "/action/videos", "/area/havedatas", "/action/recommend",
                                     "/action/normal", "/user/varlos"})
                platformServer.answer(path, std::nullopt);
            platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
            // Removes the feedback database so the stored item is not shown again in later cases.
            QFile::remove(RecommedHelper::dbinit());
        }
    }
}

} // namespace
