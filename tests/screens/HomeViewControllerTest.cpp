/*
 * Drives the home screen controller end to end. Each test scripts server replies and stored data,
 * shows the screen inside a navigation stack and window, then checks the recorded alerts, opened
 * URLs, exit statuses, player presentations, server request counts and the visible list. The
 * fixture's SetUp routes alerts, URL opening, process exit and player creation into lists that the
 * tests read afterwards. restart rebuilds everything so that each case of a table starts empty.
 * The order is always: script the replies and store, then open or appear, then settle (which waits
 * for overlays and alerts to clear), and only then assert.
 */
#include "HomeTestSupport.h"
#include "TabScreenFixture.h"

#include "AppDelegate.h"
#include "core/manager/CoreManager.h"
#include "platform/foundation/Bundle.h"
#include "location/FakeLocation.h"
#include "map/SuperCityChooseViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWindow.h"
#include "player/PlayerPresenting.h"
#include "screens/HomeListCell.h"
#include "screens/HomeViewController.h"
#include "screens/MYUIButton.h"
#include "screens/TraveMoreViewController.h"
#include "support/UserInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using platform::ProgressHUD;
using platform::UIAlertView;
using testsupport::waitUntil;

namespace {

// The code the screen is expected to take from the area SetUp stores. Nearby rows, areaCode and
// the history query are all compared against it.
const QString kFuzhou = QStringLiteral("350100");

// Holds what the player maker received for one presentation. A row passes a varlo, and a
// single-flag banner passes an action info.
struct Presented {
    std::optional<Varlo> varlo;
    std::optional<ActionInfo> actionInfo;
};

} // namespace

// The home screen as the first tab shows it: in a bar-hidden navigation stack
// in the window, against the stand-in server, with alerts answered by script.
class HomeScreenTest : public tabtest::TabScreenTest {
protected:
    void SetUp() override
    {
        TabScreenTest::SetUp();
        // No prompt unless a test asks for one.
        platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
        // A stored last area makes open load a list instead of pushing the city chooser; the
        // chooser test removes it again.
        CoreManager::addLastArea(tabtest::fuzhou());

        UIAlertView::takeShownLog();
        // Records each alert as "title|message|buttons", for example "升级提醒|…|是,否". It answers with
        // the scripted index for that title, or 0 (the first button) for any title without one.
        UIAlertView::setAnswerer([this](const UIAlertView &alert) -> std::optional<int> {
            shown.append(alert.title() + QLatin1Char('|') + alert.message() + QLatin1Char('|')
                         + alert.buttonTitles().join(QLatin1Char(',')));
            return answers.contains(alert.title()) ? std::optional<int>(answers.value(alert.title())) : 0;
        });
        // Reports success so the screen acts as if the page opened. AnUpdatePageThatCannotBeOpened
        // replaces it with one that returns false.
        platform::UIApplication::setURLOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // The status is recorded instead of ending the process, so the "forced, no" case can check
        // for {0} and the test keeps running.
        platform::UIApplication::setTerminator([this](int status) { terminated.append(status); });
        // A bare controller is returned so that selecting a row or banner presents something
        // without a real player.
        setPlayerMaker([this](const PlayerInput &input) {
            presented.append(Presented{input.varlo, input.actionInfo});
            return new platform::ViewController;
        });
    }

    void TearDown() override
    {
        // The hooks are cleared after the base teardown so that no later test appends into this
        // fixture's lists.
        TabScreenTest::TearDown();
        platform::UIApplication::setURLOpener(nullptr);
        platform::UIApplication::setTerminator(nullptr);
        platform::UIApplication::setRootPresenter(nullptr);
        setPlayerMaker(nullptr);
    }

    // Starts the next case of a table afresh: fixtures set up again, nothing seen yet.
    void restart()
    {
        // shown, opened and terminated are emptied between TearDown and SetUp because SetUp's
        // hooks append to them. answers keeps its entries, and the tables overwrite the same key
        // in each case.
        TearDown();
        shown.clear();
        opened.clear();
        terminated.clear();
        SetUp();
    }

    // Shows the screen: it loads its view and appears.
    void open()
    {
        // home is a QPointer, so it turns null if the controller goes away. The navigation
        // controller holds the screen as its root.
        home = new HomeViewController;
        nav = std::make_unique<platform::NavigationController>(home);
        nav->setNavigationBarHidden(true);
        window = std::make_unique<platform::UIWindow>(platform::UIWindow::mainScreenBounds());
        window->addSubviewOfController(nav.get());
        // Making the window visible loads the view and makes it appear, which starts the version
        // check; settle then waits for that and the loads that follow.
        window->makeKeyAndVisible();
        settle();
    }

    // Another appearance, as when a pushed screen is popped or the tab is chosen.
    void appear()
    {
        // viewWillAppear is called directly, without touching the window, as a pop or a tab switch
        // would trigger it.
        home->viewWillAppear(false);
        settle();
    }

    // Waits until no load runs, no overlay is left and every alert is answered.
    void settle()
    {
        // Because this is an ASSERT inside a void helper, a timeout returns only from settle with
        // a fatal failure. processEvents afterwards flushes updates queued by the last reply.
        ASSERT_TRUE(waitUntil([&] {
            return ProgressHUD::runningTasks() == 0 && home->view()->findChildren<ProgressHUD *>().isEmpty()
                   && UIAlertView::visibleAlerts().isEmpty();
        }));
        QCoreApplication::processEvents();
    }

    platform::UIButton *modeButton(int tag)
    {
        // Returns the first button with that tag, or nullptr. The tests use 911 for nearby, 912
        // for recent and 913 for favourites.
        for (auto *b : home->view()->findChildren<platform::UIButton *>())
            if (b->property("tag").toInt() == tag)
                return b;
        return nullptr;
    }

    QStringList shownTitles() const
    {
        QStringList titles;
        // Section 0 before the first '|' is the title. An untitled alert gives "", as in {"升级提醒",
        // ""}.
        for (const QString &s : shown)
            titles << s.section(QLatin1Char('|'), 0, 0);
        return titles;
    }

    QPointer<HomeViewController> home;
    // Maps an alert title to the button index the answerer returns for it.
    QMap<QString, int> answers;
    QList<QUrl> opened;
    QList<int> terminated;
    QList<Presented> presented;
};

TEST_F(HomeScreenTest, TheVersionRulesDecideThePromptAndTheLoad)
{
    // In each case, nversion is the newest version the check reports and forceVersion is the
    // lowest still allowed; "9" matches the running build, as SetUp's default causes no prompt.
    // For example, "forced, no" (10/10, answer 1) shows the stopped-use text, records exit status
    // 0 and requests no list. A non-numeric newest version gives no prompt even when forceVersion
    // is higher.
    struct Case {
        const char *name;
        QString nversion;
        QString forceVersion;
        int answer;          // 0 "是", 1 "否"
        QString prompt;      // the alert's message start, empty: none
        bool opens;
        bool ends;
        bool loads;
    } cases[] = {
        {"same build", "9", "", 0, "", false, false, true},
        {"not a number", "abc", "20", 0, "", false, false, true},
        {"newer, yes", "10", "9", 0, "发现最新版本,更快\n更稳,是否马上升级?", true, false, false},
        {"newer, no", "10", "", 1, "发现最新版本,更快\n更稳,是否马上升级?", false, false, true},
        {"forced, yes", "10", "10", 0, "您的程序版本过低已停止使用,更快\n更稳,是否马上升级?", true, false, false},
        {"forced, no", "10", "10", 1, "您的程序版本过低已停止使用,更快\n更稳,是否马上升级?", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        platformServer.answer("/version/check", ScriptedPlatform::version(c.nversion, c.forceVersion));
        answers.insert(QStringLiteral("升级提醒"), c.answer);
        // The list count is taken as a difference from before open, so requests from earlier cases
        // do not count.
        const int listsBefore = platformServer.count("/varlo/list");
        open();
        if (c.prompt.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0], QStringLiteral("升级提醒|") + c.prompt + QStringLiteral("|是,否"));
        }
        // Answering 是 opens the download address; in both yes cases the list is not loaded.
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{QUrl("http://127.0.0.1/download/kelvora.tar.gz")} : QList<QUrl>{});
        EXPECT_EQ(terminated, c.ends ? QList<int>{0} : QList<int>{});
        EXPECT_EQ(platformServer.count("/varlo/list") - listsBefore, c.loads ? 1 : 0);
        // The version record is kept whatever the user answered.
        EXPECT_TRUE(home->version().has_value());

        // Once a record is known, the next appearance goes straight to the list.
        const int checks = platformServer.count("/version/check");
        shown.clear();
        // After an exit the screen is not shown again, so the appearance check is skipped.
        if (!c.ends) {
            appear();
            EXPECT_EQ(platformServer.count("/version/check"), checks);
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_TRUE(home->varloAll().has_value());
        }
    }
}

TEST_F(HomeScreenTest, OnlyAWebLinkIsOpened)
{
    // A non-web scheme with no force version. The default answer 0 (是) is not followed by opening
    // the link. Instead an untitled alert gives the address, and the list loads as it would after
    // 否.
    platformServer.answer("/version/check",
                          ScriptedPlatform::version("12", "0", QStringLiteral("file:///etc/passwd")));
    open();
    ASSERT_EQ(shownTitles(), (QStringList{"升级提醒", ""}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(shown[1], QStringLiteral("|无法打开下载页面，请在浏览器中打开：\nfile:///etc/passwd|确定"));
    EXPECT_EQ(platformServer.count("/varlo/list"), 1);
}

// "是" where the system cannot open the page (no browser): the user is told
// where the download is, then the client goes on as "否" does.
TEST_F(HomeScreenTest, AnUpdatePageThatCannotBeOpenedIsToldWithItsAddress)
{
    // "newer" uses forceVersion 0, below the running build, so only the forced case exits after
    // the notice.
    const struct {
        const char *name;
        QString forceVersion;
        bool ends;
    } cases[] = {{"newer", "0", false}, {"forced", "10", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Reports failure so the screen falls back to the alert that shows the address.
        platform::UIApplication::setURLOpener([this](const QUrl &url) {
            opened.append(url);
            return false;
        });
        platformServer.answer("/version/check", ScriptedPlatform::version("10", c.forceVersion));
        const int listsBefore = platformServer.count("/varlo/list");
        open();
        EXPECT_EQ(opened, QList<QUrl>{QUrl("http://127.0.0.1/download/kelvora.tar.gz")});
        ASSERT_EQ(shownTitles(), (QStringList{"升级提醒", ""}));
        EXPECT_EQ(shown[1], QStringLiteral("|无法打开下载页面，请在浏览器中打开：\n"
                                           "http://127.0.0.1/download/kelvora.tar.gz|确定"));
        EXPECT_EQ(terminated, c.ends ? QList<int>{0} : QList<int>{});
        EXPECT_EQ(platformServer.count("/varlo/list") - listsBefore, c.ends ? 0 : 1);
        // Rows exist only when the client goes on, that is, in the newer case.
        EXPECT_EQ(home->tav_list->numberOfRowsInSection(0) > 0, !c.ends);
    }
}

TEST_F(HomeScreenTest, AFailedVersionCheckLoadsTheListAndIsRetriedOnTheNextAppearance)
{
    // An empty body makes the check fail. The screen treats this like "no newer version" and keeps
    // no record.
    platformServer.answer("/version/check", std::string());
    open();
    EXPECT_TRUE(shown.isEmpty()) << "the check's own failure is not shown";
    EXPECT_EQ(platformServer.count("/varlo/list"), 1) << "the list loads as if no newer version existed";
    EXPECT_GT(home->tav_list->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(home->version().has_value());

    platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
    // With no record kept, the next appearance checks again; the second count proves the retry.
    appear();
    EXPECT_EQ(platformServer.count("/version/check"), 2);
    EXPECT_TRUE(home->version().has_value());
}

TEST_F(HomeScreenTest, TheNearbyListComesNearestFirstWithTheBanner)
{
    open();
    ASSERT_TRUE(home->varloAll().has_value());
    const QList<Varlo> list = home->varloList_show();
    ASSERT_GT(list.size(), 3);
    for (const Varlo &v : list)
        EXPECT_EQ(v.cityId.value_or(QString()), kFuzhou);
    // Each row must be no farther than the next, which shows the list is sorted nearest first.
    for (int i = 1; i < list.size(); ++i)
        EXPECT_LE(list[i - 1].getDistance(), list[i].getDistance()) << "row " << i;
    EXPECT_LT(list.first().getDistance(), 9999999.0) << "real distances";
    EXPECT_EQ(home->areaCode(), kFuzhou);
    EXPECT_EQ(home->btn_city->text(), QStringLiteral("福州市"));
    EXPECT_EQ(home->tav_list->numberOfRowsInSection(0), list.size());

    // Rows are as high as their cells and named like their height.
    auto *cell = qobject_cast<HomeListCell *>(home->tav_list->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    const double sub = HomeListCell::getCellSubHeigth(list[0]);
    // The identifier embeds the height with %f. For example, sub 20 gives "HomeListCell20.000000",
    // and the row height is sub + 71 = 91, truncated to int.
    EXPECT_EQ(cell->reuseIdentifier(), QString::asprintf("HomeListCell%f", sub));
    EXPECT_EQ(home->tav_list->rectForRowAtIndexPath({0, 0}).height(), int(sub + 71));
    EXPECT_EQ(cell->lb_varloName->text(), list[0].puName.value_or(QString()));

    // The banner: the city's featured events, turning on their own.
    ASSERT_TRUE(home->actionList().has_value());
    EXPECT_EQ(home->photosView->pageCount(), home->actionList()->size());
    EXPECT_GT(home->photosView->pageCount(), 0);
    EXPECT_TRUE(home->photosView->actionAble());
    EXPECT_EQ(home->photosView->titleLabel()->text(), home->actionList()->first().actionName.value_or(QString()));
    // A 20-high strip at y 90 lies along the bottom of the 320×110 banner.
    EXPECT_EQ(home->photosView->pagebackview()->geometry(), QRect(0, 90, 320, 20));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(HomeScreenTest, TheModeButtonsSwitchListsAndMoveTheMarker)
{
    Varlo played = Varlo::init();
    played.varloId = QStringLiteral("900001");
    played.puName = QStringLiteral("最近看过的路口");
    played.cityId = kFuzhou;
    // One history entry and one different favourite, so recent and favourites each show a known
    // first row.
    CoreManager::addHistoryVarlo(played);
    Varlo liked = played;
    liked.varloId = QStringLiteral("900002");
    liked.puName = QStringLiteral("收藏的路口");
    CoreManager::addFavVarlo(liked);
    open();

    struct Case {
        int tag;
        int mode;
        int markerX;
        QString firstName;
    } cases[] = {
        {912, HomeListModeRecent, 254, "最近看过的路口"},
        {913, HomeListModeFav, 153, "收藏的路口"},
        {911, HomeListModeNearby, 47, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        const int loads = platformServer.count("/varlo/list");
        modeButton(c.tag)->click();
        settle();
        EXPECT_EQ(home->orderType(), c.mode);
        EXPECT_EQ(home->tabImageView->x(), c.markerX);
        for (int tag : {911, 912, 913}) {
            platform::UIButton *b = modeButton(tag);
            const bool on = tag == c.tag;
            // The selected button gets a white title and a background image; the other two get
            // grey and none.
            EXPECT_EQ(b->titleColor(), on ? QColor(Qt::white) : QColor(0x55, 0x55, 0x55)) << "the platform's dark grey";
            EXPECT_EQ(b->backgroundImage().isNull(), !on);
        }
        const QList<Varlo> list = home->varloList_show();
        ASSERT_FALSE(list.isEmpty());
        // Recent and favourites come from the store without a request, while tapping nearby always
        // requests the list again.
        if (!c.firstName.isEmpty()) {
            EXPECT_EQ(list.first().puName, c.firstName);
            EXPECT_EQ(platformServer.count("/varlo/list"), loads) << "store lists need no server";
        } else {
            EXPECT_EQ(platformServer.count("/varlo/list"), loads + 1) << "tapping a mode reloads it";
        }
    }
    // Rows read from favourites are marked as faved.
    EXPECT_TRUE(home->varloList_fav().first().isFaved);

    // Recent and favourites reload on every appearance; nearby does not.
    modeButton(912)->click();
    settle();
    int before = platformServer.count("/varlo/list");
    // In recent mode the appearance rebuilds the list from the store, still with its one entry,
    // and makes no request.
    appear();
    EXPECT_EQ(platformServer.count("/varlo/list"), before);
    EXPECT_EQ(home->varloList_show().size(), 1);
}

// Each list of a switch is read from its first row, wherever the one before
// was scrolled to.
TEST_F(HomeScreenTest, ASwitchedModeShowsItsListFromTheFirstRow)
{
    // Twelve entries in both history and favourites give each list more than six rows, enough to
    // scroll away from the top.
    for (int i = 0; i < 12; ++i) {
        Varlo v = Varlo::init();
        v.varloId = QString::number(900100 + i);
        v.puName = QStringLiteral("看过的路口%1").arg(i);
        v.cityId = kFuzhou;
        CoreManager::addHistoryVarlo(v);
        CoreManager::addFavVarlo(v);
    }
    open();
    const struct {
        const char *name;
        int tag;
    } switches[] = {{"附近 → 最近", 912}, {"最近 → 常用", 913}, {"常用 → 附近", 911}};
    for (const auto &s : switches) {
        SCOPED_TRACE(s.name);
        const int rows = home->tav_list->numberOfRowsInSection(0);
        ASSERT_GT(rows, 6);
        // The previous list is scrolled to its last row, so a preserved offset would show as
        // non-zero after the switch.
        home->tav_list->scrollToRowAtIndexPath({0, rows - 1});
        ASSERT_GT(home->tav_list->contentOffset().y(), 0);
        modeButton(s.tag)->click();
        settle();
        ASSERT_GT(home->tav_list->numberOfRowsInSection(0), 6);
        EXPECT_EQ(home->tav_list->contentOffset(), QPointF(0, 0));
        EXPECT_NE(home->tav_list->cellForRowAtIndexPath({0, 0}), nullptr);
    }
}

TEST_F(HomeScreenTest, FavouriteMarksRefreshWithoutAReloadWhenTheCityIsUnchanged)
{
    open();
    const int loads = platformServer.count("/varlo/list");
    const int banners = platformServer.count("/action/homepage");
    Varlo third = home->varloList_show().at(2);
    EXPECT_FALSE(third.isFaved);
    // The third nearby row is made a favourite behind the screen's back; the next appearance must
    // pick this up.
    CoreManager::addFavVarlo(third);

    home->viewWillAppear(false);
    // No overlay: the marks change at once.
    EXPECT_TRUE(home->view()->findChildren<ProgressHUD *>().isEmpty());
    settle();
    EXPECT_EQ(platformServer.count("/varlo/list"), loads);
    EXPECT_EQ(platformServer.count("/action/homepage"), banners);
    EXPECT_TRUE(home->varloList_show().at(2).isFaved);
    auto *cell = qobject_cast<HomeListCell *>(home->tav_list->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->varlo().isFaved);

    // Another city: the list is loaded again.
    Area quanzhou = Area::init();
    quanzhou.areaCode = QStringLiteral("350500");
    quanzhou.areaName = QStringLiteral("泉州市");
    // A different stored area code makes the next appearance reload the list and rename the city
    // button.
    CoreManager::addLastArea(quanzhou);
    appear();
    EXPECT_EQ(platformServer.count("/varlo/list"), loads + 1);
    EXPECT_EQ(home->areaCode(), QStringLiteral("350500"));
    EXPECT_EQ(home->btn_city->text(), QStringLiteral("泉州市"));
}

// Clicking a row's star in the favourites takes the camera out of the list
// at once; in the recent list the row stays, its star emptied.
TEST_F(HomeScreenTest, UnstarringAFavouriteTakesItsRowOutOfTheFavourites)
{
    Varlo first = Varlo::init();
    first.varloId = QStringLiteral("900011");
    first.puName = QStringLiteral("东街口");
    first.cityId = kFuzhou;
    Varlo second = first;
    second.varloId = QStringLiteral("900012");
    second.puName = QStringLiteral("五一广场");
    // Both cameras are in favourites and in history, so each mode starts with two starred rows.
    for (Varlo v : {first, second}) {
        CoreManager::addFavVarlo(v);
        CoreManager::addHistoryVarlo(v);
    }
    open();
    const struct {
        const char *name;
        int tag;
        int rowsAfter;
    } cases[] = {
        {"recent", 912, 2},
        {"favourites", 913, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        modeButton(c.tag)->click();
        settle();
        ASSERT_EQ(home->varloList_show().size(), 2);
        auto *cell = qobject_cast<HomeListCell *>(home->tav_list->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(cell && cell->btn_fav);
        const QString unstarred = *cell->varlo().varloId;
        ASSERT_TRUE(cell->varlo().isFaved);
        // Clicking the star of row 0 removes that favourite. Favourites then drop the row (2 → 1),
        // while recent keeps both rows.
        QTest::mouseClick(cell->btn_fav, Qt::LeftButton);
        settle();

        const QList<Varlo> rows = home->varloList_show();
        EXPECT_EQ(rows.size(), c.rowsAfter);
        EXPECT_EQ(home->tav_list->numberOfRowsInSection(0), c.rowsAfter);
        for (const Varlo &row : rows)
            EXPECT_EQ(row.isFaved, *row.varloId != unstarred) << row.puName->toStdString();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
        // The recent list's star taken away is put back for the next case.
        if (c.tag == 912)
            QTest::mouseClick(cell->btn_fav, Qt::LeftButton);
    }
}

TEST_F(HomeScreenTest, EachFailedLoadShowsExactlyOneAlert)
{
    // A refusal's message becomes an untitled alert with one 确定 button, and no banner request
    // follows.
    platformServer.answer("/varlo/list", ScriptedPlatform::refusal(QStringLiteral("城市编码错误")));
    open();
    EXPECT_EQ(shown, QStringList{"|城市编码错误|确定"});
    EXPECT_EQ(home->tav_list->numberOfRowsInSection(0), 0);
    EXPECT_EQ(platformServer.count("/action/homepage"), 0) << "a failed list starts no banner load";
    EXPECT_FALSE(home->varloAll().has_value());

    // The failed list is not kept as the city's: the next appearance asks again.
    platformServer.answer("/varlo/list", std::nullopt);
    platformServer.answer("/action/homepage", ScriptedPlatform::refusal(QStringLiteral("活动已下线")));
    shown.clear();
    appear();
    EXPECT_EQ(platformServer.count("/varlo/list"), 2);
    EXPECT_GT(home->tav_list->numberOfRowsInSection(0), 0);
    EXPECT_EQ(shown, QStringList{"|活动已下线|确定"}) << "the banner's own failure";
    // A failed banner leaves no pages and no page strip.
    EXPECT_EQ(home->photosView->pageCount(), 0);
    EXPECT_EQ(home->photosView->pagebackview(), nullptr);
    EXPECT_FALSE(home->actionList().has_value());

    // With the server out of reach, a mode button's load fails with the network text.
    QVariantMap table = platformServer.urlTable();
    // Port 1 makes connections fail. The rewritten table takes effect for the next request without
    // reopening the screen.
    table.insert("URL_BASE", QStringLiteral("http://127.0.0.1:1/varlo/api/%@/%@/%@"));
    ASSERT_TRUE(standin::writeStringTable(documents.filePath("ServerUrl.plist"), table));
    shown.clear();
    modeButton(911)->click();
    settle();
    EXPECT_EQ(shown, QStringList{"|远程服务器无法连接，请确定您的网络是否正常|确定"});
    EXPECT_EQ(home->tav_list->numberOfRowsInSection(0), 0);
}

// A first start whose platform server refuses connections or never answers:
// the version check fails quietly and the list's own alert says what is wrong.
TEST_F(HomeScreenTest, StartingWithoutAServerShowsTheListsAlert)
{
    const int transferTimeout = platform::HttpClient::transferTimeout();
    // The shortened timeout lets the silent case fail quickly; the old value is put back after the
    // loop.
    platform::HttpClient::setTransferTimeout(400);
    QTcpServer silent;  // accepts connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    int refusedPort = 0;
    {
        // The server is destroyed at the end of the block, freeing its port, so connecting to that
        // port is refused.
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
        refusedPort = gone.serverPort();
    }
    const struct {
        const char *name;
        int port;
    } cases[] = {{"refused", refusedPort}, {"silent", silent.serverPort()}};
    const QString networkText = QStringLiteral("远程服务器无法连接，请确定您的网络是否正常");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap table = platformServer.urlTable();
        table.insert("URL_BASE", QStringLiteral("http://127.0.0.1:%1/varlo/api/%@/%@/%@").arg(c.port));
        ASSERT_TRUE(standin::writeStringTable(documents.filePath("ServerUrl.plist"), table));
        // The alert stays up until the picture is taken.
        QList<UIAlertView *> held;
        // Returning nullopt leaves each alert on screen and keeps it in held, so the test can
        // inspect it and then tap it.
        UIAlertView::setAnswerer([&](const UIAlertView &alert) -> std::optional<int> {
            held.append(const_cast<UIAlertView *>(&alert));
            return std::nullopt;
        });

        // A full application start builds the tab bar; the home screen is the top of the first
        // tab.
        AppDelegate delegate;
        ASSERT_TRUE(delegate.application());
        auto *tab = qobject_cast<platform::NavigationController *>(delegate.tabView()->tabViewControllers().at(0));
        home = qobject_cast<HomeViewController *>(tab->topViewController());
        ASSERT_TRUE(home);
        ASSERT_TRUE(waitUntil([&] { return !held.isEmpty(); }));
        ASSERT_EQ(held.size(), 1);
        // Exactly one untitled alert carries the network text. The version check's failure adds
        // none.
        EXPECT_EQ(held[0]->title(), QString());
        EXPECT_EQ(held[0]->message(), networkText);
        EXPECT_EQ(home->btn_city->text(), QStringLiteral("福州市"));
        EXPECT_EQ(home->tav_list->numberOfRowsInSection(0), 0);
        EXPECT_FALSE(home->version().has_value());
        if (c.port == refusedPort) {
            QDir().mkpath(QStringLiteral(KELVORA_SHOT_DIR));
            EXPECT_TRUE(platform::saveScreenshot(delegate.window(), QStringLiteral(KELVORA_SHOT_DIR "/home-refused-server.png")));
        }
        // Tapping the held alert lets the load finish so the next case starts with nothing
        // visible.
        held[0]->tapButton(0);
        ASSERT_TRUE(waitUntil([] { return UIAlertView::visibleAlerts().isEmpty() && ProgressHUD::runningTasks() == 0; }));
        // Neither request reaches the scripted server, because the URL base points at the other
        // port.
        EXPECT_EQ(platformServer.count("/version/check"), 0);
    }
    platform::HttpClient::setTransferTimeout(transferTimeout);
}

TEST_F(HomeScreenTest, WithoutAChosenCityEveryAppearancePushesTheChooser)
{
    // Removing the stored area leaves no chosen city.
    platform::UserDefaults::remove(QStringLiteral("KEY_LASTAREA"));
    open();
    ASSERT_EQ(nav->viewControllers().size(), 2);
    EXPECT_TRUE(qobject_cast<SuperCityChooseViewController *>(nav->topViewController()));
    EXPECT_EQ(platformServer.count("/varlo/list"), 0);

    nav->popViewControllerAnimated(false);
    settle();
    // The pop makes the home screen appear again, and without a city it pushes the chooser once
    // more.
    ASSERT_EQ(nav->viewControllers().size(), 2) << "popping back without a city pushes it again";
    EXPECT_TRUE(qobject_cast<SuperCityChooseViewController *>(nav->topViewController()));
}

TEST_F(HomeScreenTest, TheTrafficWarningCanBeTurnedOffAndHoldsNothingBack)
{
    CoreManager::setNoAllowAlert(false);
    // Answering 1 (不再提示) must set noAllowAlert, and the list loads regardless of the answer.
    answers.insert(QStringLiteral("流量收费提示"), 1);
    open();
    ASSERT_TRUE(shownTitles().contains("流量收费提示"));
    EXPECT_EQ(shown.filter("流量收费提示").first(),
              QStringLiteral("流量收费提示|此操作需要连接到互联网，因此需要产生数据流量费用，收费标准请咨询所属运营商，是否继续？|取消,不再提示"));
    EXPECT_TRUE(CoreManager::noAllowAlert());
    EXPECT_EQ(platformServer.count("/varlo/list"), 1) << "the list loads all the same";
}

TEST_F(HomeScreenTest, RowsAndBannersOpenThePlayerOrTheEventPage)
{
    // singleFlag "1" makes a banner present the player with its action info, while "0" pushes the
    // event page.
    platformServer.answer("/action/homepage",
                          R"({"returnCode":"1","msg":"ok","actions":[)"
                          R"({"actionId":601,"actionName":"晚高峰直播","imgUrl":"","singleFlag":"1","cityId":"350100"},)"
                          R"({"actionId":602,"actionName":"夜景巡礼","imgUrl":"","singleFlag":"0","cityId":"350100"}]})");
    open();
    EXPECT_EQ(home->photosView->pageCount(), 2);
    EXPECT_EQ(home->photosView->titleArray(), (QStringList{"晚高峰直播", "夜景巡礼"}));
    auto buttons = home->photosView->findChildren<MYUIButton *>();
    ASSERT_EQ(buttons.size(), 2);
    // Sorting by tag puts the buttons in the order of the server's list, since findChildren does
    // not promise an order.
    std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->tag < b->tag; });
    EXPECT_EQ(buttons[0]->size(), QSize(320, 110));

    // Nothing around the banner scrolls: a plain wheel turns its pages (the
    // timer stopped, so that only the wheel turns them).
    home->photosView->endAction();
    const QPoint overBanner = home->photosView->mapTo(window.get(), QPoint(160, 50));
    EXPECT_TRUE(testsupport::wheelAt(window.get(), overBanner, QPoint(0, -120)));
    EXPECT_EQ(home->photosView->pageIndex(), 1);
    EXPECT_TRUE(testsupport::wheelAt(window.get(), overBanner, QPoint(0, 120)));
    EXPECT_EQ(home->photosView->pageIndex(), 0);
    // Waits for the page animation to end before the banners are clicked.
    ASSERT_TRUE(waitUntil([&] { return !home->photosView->scrollView()->isAnimating(); }));

    buttons[0]->click();
    ASSERT_EQ(presented.size(), 1);
    // The numeric actionId 601 in the reply arrives as the string "601".
    EXPECT_EQ(presented[0].actionInfo->actionId, QStringLiteral("601"));
    EXPECT_FALSE(presented[0].varlo.has_value());

    buttons[1]->click();
    settle();
    auto *page = qobject_cast<TraveMoreViewController *>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->actionInfo->actionId, QStringLiteral("602"));
    nav->popViewControllerAnimated(false);
    settle();

    const Varlo row = home->varloList_show().at(1);
    // Selecting a row presents the player with that row's varlo and adds it to the city's history,
    // which was empty before.
    home->tav_list->selectRowAtIndexPath({0, 1});
    ASSERT_EQ(presented.size(), 2);
    EXPECT_EQ(presented[1].varlo->varloId, row.varloId);
    const auto history = CoreManager::queryHistoryVarlosByTypeCode(std::nullopt, kFuzhou);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].varloId, row.varloId);
}

TEST_F(HomeScreenTest, TheAddressLabelShowsWhereTheUserIs)
{
    open();
    // A location fix on the road gives the district and street text.
    ASSERT_NO_FATAL_FAILURE(tabtest::locateOnWusiRoad(location));
    EXPECT_EQ(home->lb_address->text(), QStringLiteral("鼓楼区五四路"));

    // A reload shows the pending text until the manager reports failure.
    home->reloadLoaction();
    EXPECT_EQ(home->lb_address->text(), QStringLiteral("正在获取位置信息"));
    location.manager()->fail(0);
    EXPECT_EQ(home->lb_address->text(), QStringLiteral("获取位置信息失败"));
}

// The whole client in each mode of the home tab; with KELVORA_SCREENSHOT_DIR
// set the pictures are kept there for people to look at.
TEST_F(HomeScreenTest, EachModeRendersTheFinishedScreen)
{
    Varlo played = Varlo::init();
    played.varloId = QStringLiteral("900001");
    played.puName = QStringLiteral("五一广场东侧路口高清监控点（南向北）");
    played.cityId = kFuzhou;
    // A long name, a type code, a high flag and coordinates give a fully drawn row in every mode.
    played.typeCode = QStringLiteral("1");
    played.highflag = QStringLiteral("1");
    played.latitude = QStringLiteral("26.0801");
    played.longitude = QStringLiteral("119.3012");
    CoreManager::addHistoryVarlo(played);
    CoreManager::addFavVarlo(played);
    // The events with banner pictures of our own.
    for (const char *name : {"banner-dusk", "banner-night"}) {
        // The banner pictures are read from the bundle and served under /img/, which the imgUrl
        // fields below point at.
        QFile picture(platform::Bundle::pathForResource(QStringLiteral("images/banner/%1.png").arg(name)));
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
        platformServer.answer(std::string("/img/") + name, picture.readAll().toStdString());
    }
    platformServer.answer("/action/homepage",
                          QStringLiteral(R"({"returnCode":"1","msg":"ok","actions":[)"
                                         R"({"actionId":601,"actionName":"福州晚高峰路况直播","imgUrl":"%1/img/banner-dusk.png","singleFlag":"1"},)"
                                         R"({"actionId":602,"actionName":"福州城市夜景巡礼","imgUrl":"%1/img/banner-night.png","singleFlag":"0"}]})")
                              .arg(platformServer.baseUrl())
                              .toStdString());

    AppDelegate delegate;
    delegate.application();
    auto *tab = qobject_cast<platform::NavigationController *>(delegate.tabView()->tabViewControllers().at(0));
    ASSERT_TRUE(tab);
    home = qobject_cast<HomeViewController *>(tab->topViewController());
    ASSERT_TRUE(home);
    settle();
    ASSERT_NO_FATAL_FAILURE(tabtest::locateOnWusiRoad(location, 26.0745, 119.2965));
    const auto banners = home->photosView->findChildren<MYUIButton *>();
    ASSERT_EQ(banners.size(), 2);
    // Waits until every banner button has its picture loaded.
    ASSERT_TRUE(waitUntil([&] {
        for (MYUIButton *b : home->photosView->findChildren<MYUIButton *>())
            if (b->image().isNull())
                return false;
        return true;
    }));
    EXPECT_EQ(banners[0]->image().size(), QSize(320, 110)) << "cropped to the banner";

    const QString dir = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
    const struct {
        int tag;
        const char *name;
    } modes[] = {{911, "home-nearby.png"}, {912, "home-recent.png"}, {913, "home-favourites.png"}};
    for (const auto &m : modes) {
        // Nearby is the mode on start, so only the other two buttons are clicked.
        if (m.tag != 911) {
            modeButton(m.tag)->click();
            settle();
        }
        const QImage image = platform::renderWidget(delegate.window());
        ASSERT_EQ(image.size(), QSize(320, 480));
        // The list area holds rows, and the tab bar is drawn below it.
        EXPECT_NE(image.pixel(160, 250), image.pixel(160, 395)) << m.name;
        EXPECT_NE(image.pixel(5, 470), image.pixel(160, 395)) << m.name;
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(QString::fromLatin1(m.name)));
    }
    EXPECT_EQ(home->lb_address->text(), QStringLiteral("鼓楼区五四路"));
}
