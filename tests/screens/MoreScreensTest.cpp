// The more tab and the settings and about screens it opens, through the real
// screens against the stand-in platform.
#include "ScreensFixture.h"

#include "api/SampleData.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "screens/AboutViewController.h"
#include "screens/HomeViewController.h"
#include "screens/MemberLoginViewController.h"
#include "screens/MoreViewController.h"
#include "screens/RecomViewController.h"
#include "screens/RecommendViewController.h"
#include "screens/SettingViewController.h"

#include <QLabel>
#include <vector>

using testsupport::waitUntil;

// Each test starts the client and opens the tab at index 3, keeping that tab's navigation
// controller in more. The helpers below work the real table views, and each one settles before it
// reads the result.
class MoreScreensTest : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        start();
        // Screens opened from a row are pushed onto this navigation controller, so the tests pop
        // back and then expect its stack to hold only the root again.
        more = showTab(3);
    }

    // Selects a row in section 0 of the root MoreViewController's table and settles so the push
    // completes. The new top is then cast to Screen, which gives null when the pushed screen is of
    // another type, so callers assert on the result.
    template <class Screen> Screen *openRow(int row)
    {
        auto *screen = qobject_cast<MoreViewController *>(more->viewControllers().first());
        screen->tableView->selectRowAtIndexPath({0, row});
        settle();
        return qobject_cast<Screen *>(more->topViewController());
    }

    // The name and value labels of a settings row.
    static std::pair<QLabel *, QLabel *> settingLabels(SettingViewController *settings, int row)
    {
        platform::UITableViewCell *cell = settings->tableView->cellForRowAtIndexPath({0, row});
        // Only direct children of the content view are collected. value(0) and value(1) return
        // null when the cell has fewer labels, so callers check all four pointers before reading
        // text.
        const auto labels = cell->contentView()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        return {labels.value(0), labels.value(1)};
    }

    // The answer is installed before the tap, so whatever sheet the row opens is closed with
    // index. It is reset to nullptr afterwards so a later sheet is not answered by a leftover
    // lambda; the tests use index -1 for a sheet closed without a button.
    void answerSheet(SettingViewController *settings, int row, int index)
    {
        sheetAnswer = [index](const platform::UIActionSheet &) -> std::optional<int> { return index; };
        settings->tableView->selectRowAtIndexPath({0, row});
        settle();
        sheetAnswer = nullptr;
    }

    // A fresh play-address request, as the player makes it.
    QString nextStreamType()
    {
        // Recorded requests are cleared first, so the loop below sees only the request this call
        // makes.
        platformServer.server().clearRequests();
        // The request is made for the first sample camera, and only the stream type of the
        // resulting play request matters.
        Varlo camera = Varlo::dic2Object(standin::SampleData::instance().cameras.at(0).object);
        CoreManager manager;
        manager.getRtspUrlByVarloId(camera, std::nullopt, std::nullopt, QStringLiteral("1"), std::nullopt);
        // Returns the streamType of the first /varlo/play request, or an empty string when none
        // was made.
        for (const auto &r : platformServer.server().requests())
            if (r.path == QLatin1String("/varlo/play"))
                return r.value("streamType");
        return QString();
    }

    // Whether a home screen made now shows the data-traffic reminder.
    bool homeShowsReminder()
    {
        // Alerts are recorded as title|message|buttons, so filtering on the title followed by "|"
        // counts reminder alerts only. The list is cleared first so that exactly one counts as
        // shown.
        alerts.clear();
        auto *home = new HomeViewController;
        // Loading the view is what raises the reminder, and the result is read at once, before
        // settling.
        home->view();
        const bool shown = alerts.filter(QStringLiteral("流量收费提示|")).size() == 1;
        // Settling before the delete lets pending work finish while the home screen still exists.
        settle();
        delete home;
        return shown;
    }

    platform::NavigationController *more = nullptr;
};

TEST_F(MoreScreensTest, FourRowsAndTheLoginButtonPushTheirScreens)
{
    auto *screen = qobject_cast<MoreViewController *>(more->viewControllers().first());
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->tableView->numberOfRowsInSection(0), 4);
    const QStringList texts = {"意见反馈", "分享好友", "软件设置", "关于"};
    for (int row = 0; row < 4; ++row) {
        platform::UITableViewCell *cell = screen->tableView->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), texts[row]);
        EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("moreCellIdentifier"));
        EXPECT_EQ(cell->accessoryType(), platform::UITableViewCell::AccessoryDisclosureIndicator);
        EXPECT_EQ(cell->selectionStyle(), platform::UITableViewCell::SelectionStyleNone);
    }
    EXPECT_TRUE(platform::saveScreenshot(app->window(), screenshotPath(QStringLiteral("more.png"))));

    // The predicates follow the row order checked above: feedback, share, settings, about.
    const std::function<bool(platform::ViewController *)> pushed[] = {
        [](platform::ViewController *c) { return qobject_cast<RecommendViewController *>(c) != nullptr; },
        [](platform::ViewController *c) { return qobject_cast<RecomViewController *>(c) != nullptr; },
        [](platform::ViewController *c) { return qobject_cast<SettingViewController *>(c) != nullptr; },
        [](platform::ViewController *c) { return qobject_cast<AboutViewController *>(c) != nullptr; },
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        platform::ViewController *top = openRow<platform::ViewController>(row);
        EXPECT_TRUE(pushed[row](top));
        // Each pushed screen's nib name must equal its class name as reported by Qt's meta-object.
        EXPECT_EQ(top->nibName(), QString::fromLatin1(top->metaObject()->className()));
        // An unanimated pop followed by a settle puts the root back on top before the next openRow
        // reads it.
        more->popViewControllerAnimated(false);
        settle();
    }
    // The login button is found by object name under the root screen's view.
    screen->view()->findChild<platform::UIButton *>(QStringLiteral("btn_login"))->click();
    settle();
    EXPECT_TRUE(qobject_cast<MemberLoginViewController *>(more->topViewController()));
}

TEST_F(MoreScreensTest, SettingsShowTheDefaultsAndStoreEachChoiceAtOnce)
{
    auto *settings = openRow<SettingViewController>(2);
    ASSERT_TRUE(settings);
    ASSERT_EQ(settings->tableView->numberOfRowsInSection(0), 2);
    // With the reminder key removed and the table reloaded, row 1 shows its default. The expected
    // defaults are 高清格式 for row 0 and 显示模式 for row 1.
    platform::UserDefaults::remove(QStringLiteral("KEY_ALERTALLOW"));
    settings->tableView->reloadData();
    auto [name0, value0] = settingLabels(settings, 0);
    auto [name1, value1] = settingLabels(settings, 1);
    ASSERT_TRUE(name0 && value0 && name1 && value1);
    EXPECT_EQ(name0->text(), QStringLiteral("视频格式"));
    EXPECT_EQ(value0->text(), QStringLiteral("高清格式"));
    EXPECT_EQ(name1->text(), QStringLiteral("数据流量提醒"));
    EXPECT_EQ(value1->text(), QStringLiteral("显示模式"));
    // The label frames, fonts and the value colour.
    EXPECT_EQ(name0->geometry(), QRect(10, 0, 180, 44));
    EXPECT_EQ(value0->geometry(), QRect(200, 0, 100, 44));
    EXPECT_TRUE(name0->font().bold());
    EXPECT_EQ(name0->font().pixelSize(), 16);
    EXPECT_FALSE(value0->font().bold());
    EXPECT_EQ(value0->font().pixelSize(), 15);
    EXPECT_EQ(value0->palette().color(QPalette::WindowText), QColor(33, 102, 0));
    platform::UITableViewCell *cell = settings->tableView->cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("SetCellIdentifier"));
    EXPECT_EQ(cell->accessoryType(), platform::UITableViewCell::AccessoryDisclosureIndicator);
    EXPECT_TRUE(platform::saveScreenshot(app->window(), screenshotPath(QStringLiteral("settings.png"))));
    // With the defaults in place the player asks for stream type "3". After standard definition is
    // chosen it asks for "2".
    EXPECT_EQ(nextStreamType(), QStringLiteral("3"));

    // A sheet closed without a button changes nothing.
    answerSheet(settings, 0, -1);
    // Each sheet is still recorded as title|buttons even though answering -1 stores nothing.
    answerSheet(settings, 1, -1);
    EXPECT_EQ(sheets, (QStringList{"请选择视频格式|标清格式,高清格式", "是否显示数据流量提醒|不显示,显示"}));
    EXPECT_FALSE(platform::UserDefaults::contains(QStringLiteral("KEY_STREAMING_TYPE")));
    EXPECT_FALSE(platform::UserDefaults::contains(QStringLiteral("KEY_ALERTALLOW")));

    // Each case is one sheet answer and the value label expected immediately afterwards, without a
    // reload.
    struct Case {
        int row;
        int index;  // 0 the destructive button, 1 the cancel-style one
        QString shown;
    } cases[] = {
        {0, 0, "标清格式"},
        {0, 1, "高清格式"},
        {0, 0, "标清格式"},
        {1, 0, "不显示提式"},
        {1, 1, "显示模式"},
        {1, 0, "不显示提式"},
    };
    // Each row is answered 0, 1, 0, so every choice must overwrite the previous one. videoHighMode
    // is true only after index 1 on row 0, and noAllowAlert is true only after index 0 on row 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        answerSheet(settings, c.row, c.index);
        EXPECT_EQ(settingLabels(settings, c.row).second->text(), c.shown) << "shown at once";
        if (c.row == 0)
            EXPECT_EQ(CoreManager::videoHighMode(), c.index == 1);
        else
            EXPECT_EQ(CoreManager::noAllowAlert(), c.index == 0);
    }
    // Standard definition now: the next play-address request asks for it.
    EXPECT_EQ(nextStreamType(), QStringLiteral("2"));
    // The last case left row 1 at index 0, so the reminder is off. Answering index 1 turns it back
    // on.
    EXPECT_FALSE(homeShowsReminder());
    answerSheet(settings, 1, 1);
    EXPECT_TRUE(homeShowsReminder());

    // Going back pops the settings screen, leaving only the root.
    settings->backAction();
    settle();
    EXPECT_EQ(more->viewControllers().size(), 1);
}

TEST_F(MoreScreensTest, AboutShowsItsVersionAndChecksOnEveryTap)
{
    auto *about = openRow<AboutViewController>(3);
    ASSERT_TRUE(about);
    ASSERT_EQ(about->tableView->numberOfRowsInSection(0), 2);
    platform::UITableViewCell *versionRow = about->tableView->cellForRowAtIndexPath({0, 0});
    platform::UITableViewCell *checkRow = about->tableView->cellForRowAtIndexPath({0, 1});
    EXPECT_EQ(versionRow->textLabel()->text(), QStringLiteral("版本"));
    EXPECT_EQ(versionRow->accessoryType(), platform::UITableViewCell::AccessoryNone);
    EXPECT_EQ(checkRow->textLabel()->text(), QStringLiteral("检查新版本"));
    EXPECT_EQ(checkRow->accessoryType(), platform::UITableViewCell::AccessoryDisclosureIndicator);
    // The version label is found by its tag property. Both rows carry one, but only the version
    // row shows it.
    auto versionLabel = [](platform::UITableViewCell *cell) {
        for (QLabel *label : cell->contentView()->findChildren<QLabel *>())
            if (label->property("tag").toInt() == AboutViewController::kVersionLabelTag)
                return label;
        return static_cast<QLabel *>(nullptr);
    };
    ASSERT_TRUE(versionLabel(versionRow) && versionLabel(checkRow));
    EXPECT_TRUE(versionLabel(versionRow)->isVisible());
    EXPECT_EQ(versionLabel(versionRow)->text(), QStringLiteral("2.9"));
    EXPECT_EQ(versionLabel(versionRow)->geometry(), QRect(260, 10, 100, 30));
    EXPECT_FALSE(versionLabel(checkRow)->isVisible());
    EXPECT_TRUE(platform::saveScreenshot(app->window(), screenshotPath(QStringLiteral("about.png"))));

    // Tapping the version row does nothing.
    const int before = platformServer.count("/version/check");
    about->tableView->selectRowAtIndexPath({0, 0});
    settle();
    EXPECT_EQ(platformServer.count("/version/check"), before);
    EXPECT_TRUE(alerts.isEmpty());

    // The ordinary and forced offers differ only in their message. Both have the buttons 是 and 否.
    const QString ordinary = QStringLiteral("升级提醒|发现最新版本,更快\n更稳,是否马上升级?|是,否");
    const QString forced = QStringLiteral("升级提醒|您的程序版本过低已停止使用,更快\n更稳,是否马上升级?|是,否");
    const QUrl download("http://127.0.0.1/download/kelvora.tar.gz");
    // reply is the scripted answer to the version check, and answer is the button chosen on the
    // 升级提醒 alert. opens means the download URL is opened, and ends means terminated records 0. For
    // example, "forced, no" answers 1, shows the forced alert, opens nothing and records {0}.
    struct Case {
        const char *name;
        std::optional<std::string> reply;
        int answer;
        QString alert;
        bool opens;
        bool ends;
    } cases[] = {
        {"up to date", ScriptedPlatform::version("9", "0"), 0, "|您当前使用的已是最新版本|确定", false, false},
        {"newer, yes", ScriptedPlatform::version("10", "9"), 0, ordinary, true, false},
        {"newer, no", ScriptedPlatform::version("10", "9"), 1, ordinary, false, false},
        {"forced, yes", ScriptedPlatform::version("10", "10"), 0, forced, true, false},
        {"forced, no", ScriptedPlatform::version("10", "10"), 1, forced, false, true},
        {"refused", ScriptedPlatform::refusal(QStringLiteral("版本服务维护中")), 0, "|版本服务维护中|确定", false, false},
        {"again up to date", ScriptedPlatform::version("8", "20"), 0, "|您当前使用的已是最新版本|确定", false, false},
    };
    // checks rises by one on every tap, including taps after a refusal or after an offer was
    // declined.
    int checks = platformServer.count("/version/check");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platformServer.answer("/version/check", c.reply);
        alertAnswers.insert(QStringLiteral("升级提醒"), c.answer);
        alerts.clear();
        opened.clear();
        terminated.clear();
        about->tableView->selectRowAtIndexPath({0, 1});
        // The progress overlay is checked before settling, because it is shown when the row is
        // tapped, before the reply arrives.
        auto huds = about->view()->findChildren<platform::ProgressHUD *>();
        ASSERT_EQ(huds.size(), 1);
        EXPECT_EQ(huds[0]->labelText(), QStringLiteral("正在检查新版本..."));
        settle();
        EXPECT_EQ(platformServer.count("/version/check"), ++checks) << "every tap checks again";
        EXPECT_EQ(alerts, QStringList{c.alert});
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{download} : QList<QUrl>{});
        // As a std::vector: QList<int>'s own == hands memcmp a null pointer when empty.
        EXPECT_EQ(std::vector<int>(terminated.cbegin(), terminated.cend()),
                  c.ends ? std::vector<int>{0} : std::vector<int>{});
        // Only the offer alerts are checked here: once an offer is answered, the screen no longer
        // holds a version.
        if (c.alert.startsWith(QLatin1String("升级提醒")))
            EXPECT_FALSE(about->version().has_value()) << "dropped once the offer is answered";
    }
    // backClick pops the about screen, leaving only the root.
    about->backClick();
    settle();
    EXPECT_EQ(more->viewControllers().size(), 1);
}
