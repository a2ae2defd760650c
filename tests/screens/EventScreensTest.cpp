// The events tab and the event pages against the stand-in platform server
// (behind the scripted proxy), in a window, with alerts answered by script and
// the player's presentation caught before it plays.
#include "HomeTestSupport.h"
#include "LongListChecks.h"
#include "TabScreenFixture.h"

#include "core/manager/CoreManager.h"
#include "core/utils/LocationKit.h"
#include "location/FakeLocation.h"
#include "map/MyMapViewController.h"
#include "api/SampleData.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "player/MVLCMovieViewController.h"
#include "screens/ActionListCell.h"
#include "screens/ActionPageViewController.h"
#include "screens/MYUIButton.h"
#include "screens/RoadListCell.h"
#include "screens/TraveMoreViewController.h"
#include "screens/TraveViewController.h"
#include "support/UserInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using platform::ProgressHUD;
using platform::UIAlertView;
using testsupport::waitUntil;

namespace {

Area city(const char *code, const char *name)
{
    // Builds a city Area whose parent is the province code made from its first two digits; for
    // example, 350100 gives 350000.
    Area a = Area::init();
    a.areaCode = QString::fromLatin1(code);
    a.areaName = QString::fromUtf8(name);
    a.parentCode = QString::fromLatin1(code).left(2) + QStringLiteral("0000");
    return a;
}

QStringList namesOf(const std::optional<QList<ActionInfo>> &list)
{
    // Names in list order. A missing list gives none, and an unnamed event gives an empty string.
    QStringList names;
    for (const ActionInfo &a : list.value_or(QList<ActionInfo>()))
        names << a.actionName.value_or(QString());
    return names;
}

ActionInfo sampleEvent(const QString &actionId)
{
    // Looks the event up in the sample data; an unknown id gives a default ActionInfo.
    const standin::SampleEvent *ev = standin::SampleData::instance().event(actionId);
    return ev ? ActionInfo::dic2Object(ev->object) : ActionInfo{};
}

// The sample's Fuzhou events, as the stand-in lists them.
const QStringList kRecommended{"福州晚高峰路况直播", "福州春节灯会精彩回顾", "福州马拉松赛道沿线实况"};
// The tab's ordinary rows in order. Row 1 is a single event that plays at once. Rows 0, 2 and 3
// open pages: row 2's page has no videos and row 3's has no cameras. The third name wraps to three
// lines in its row.
const QStringList kOrdinary{"福州城市夜景巡礼", "福州江滨公园晨练直播", "福州国庆假期全市主要景区入口与高速收费站实时客流车流汇总直播",
                            "福州新春音乐会"};
// Where screenshots go; the directory is set when the tests are built.
const QString kScreenshotDir = QStringLiteral(KELVORA_EVENT_SHOT_DIR);

} // namespace

// Each test runs against a ScriptedPlatform server named in a fresh URL table, with the network
// set to wifi. Fuzhou, 350100, is stored as the last area together with a street, so the tab loads
// for that city and shows that street without locating.
class EventScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        network_ = std::make_unique<testsupport::ScopedEnv>("KELVORA_NETWORK", "wifi");
        const QString path = documents.filePath("ServerUrl.plist");
        ASSERT_TRUE(standin::writeStringTable(path, platformServer.urlTable()));
        table_ = std::make_unique<testsupport::ScopedEnv>("KELVORA_SERVER_URL_TABLE", path);
        CoreManager::addLastArea(city("350100", "福州市"));
        CoreManager::addLastStreet(QStringLiteral("鼓楼区五四路"));

        // Every alert is recorded as title|message|buttons and answered with button 0, so no alert
        // waits for a user.
        UIAlertView::setAnswerer([this](const UIAlertView &alert) -> std::optional<int> {
            shown.append(alert.title() + QLatin1Char('|') + alert.message() + QLatin1Char('|')
                         + alert.buttonTitles().join(QLatin1Char(',')));
            return 0;
        });
        // Screens the app would present are only recorded, not shown, so a player never starts;
        // TearDown deletes them.
        platform::UIApplication::setRootPresenter([this](platform::ViewController *screen, bool) {
            presented.append(screen);
            presentedLog.append(screen->metaObject()->className());
        });
    }

    void TearDown() override
    {
        // Held requests are released first, so no load is left waiting when the screens go.
        platformServer.releaseAll();
        // The navigation stack goes before the window it was added to.
        nav.reset();
        window.reset();
        // Waits for overlay tasks still finishing before the recorded screens are deleted.
        ProgressHUD::waitForTasks(testsupport::kWaitLimitMs);
        QCoreApplication::processEvents();
        // The recorded screens were never shown anywhere, so they are deleted here.
        qDeleteAll(presented);
        UIAlertView::setAnswerer(nullptr);
        platform::UIApplication::setRootPresenter(nullptr);
    }

    // Shows the screen in a bar-hidden navigation stack in the window.
    void show(platform::ViewController *screen, bool wait = true)
    {
        // Each call builds a new stack and window, replacing those from an earlier call.
        nav = std::make_unique<platform::NavigationController>(screen);
        nav->setNavigationBarHidden(true);
        window = std::make_unique<platform::UIWindow>(platform::UIWindow::mainScreenBounds());
        window->addSubviewOfController(nav.get());
        window->makeKeyAndVisible();
        // With wait false, a test can look at the screen while loads are still held at the server.
        if (wait)
            settle();
    }
    void openTab(bool wait = true)
    {
        // tab is a QPointer, so it reads null once the tab is destroyed.
        tab = new TraveViewController;
        show(tab, wait);
    }
    void appear(platform::ViewController *screen)
    {
        // Calls viewWillAppear directly, as a return from another screen would, then waits for any
        // loads it starts.
        screen->viewWillAppear(false);
        settle();
    }

    // Waits until no load runs, no overlay is left and every alert is answered.
    void settle()
    {
        // Only the top screen's overlays are looked for. If waitUntil gives up, the assertion
        // fails the test.
        ASSERT_TRUE(waitUntil([&] {
            QWidget *top = nav->topViewController()->view();
            return ProgressHUD::runningTasks() == 0 && top->findChildren<ProgressHUD *>().isEmpty()
                   && UIAlertView::visibleAlerts().isEmpty();
        }));
        // One more event pass lets the last replies reach the views.
        QCoreApplication::processEvents();
    }

    // A null result means the top screen is of another type, which tests catch with ASSERT_TRUE.
    template <class Screen> Screen *top() const { return qobject_cast<Screen *>(nav->topViewController()); }

    // Opens the event page of the tab's ordinary event at the row, and waits for it.
    ActionPageViewController *openRow(int row)
    {
        // Selecting the row runs the tab's own handling. The page it opens is returned, or null if
        // none opened.
        tab->tav_list->selectRowAtIndexPath({0, row});
        settle();
        return top<ActionPageViewController>();
    }

    MVLCMovieViewController *lastPlayer() const
    {
        // Null when nothing was presented or when the last presented screen is not the player.
        return presented.isEmpty() ? nullptr : qobject_cast<MVLCMovieViewController *>(presented.last());
    }

    // The event tab's banners in their order.
    QList<MYUIButton *> banners() const
    {
        // Sorted by tag, so index i is the banner for kRecommended[i] as the tests use it.
        auto all = tab->photosView->findChildren<MYUIButton *>();
        std::sort(all.begin(), all.end(), [](auto *a, auto *b) { return a->tag < b->tag; });
        return all;
    }

    // Opens the event tab and, from its second banner, "春节灯会": three videos, three cameras.
    ActionPageViewController *openPageWithVideos()
    {
        openTab();
        tab->photosView->endAction();
        banners()[1]->click();
        settle();
        return top<ActionPageViewController>();
    }

    // Waits until each button has its picture.
    static void waitForPictures(const QList<platform::UIButton *> &buttons)
    {
        // Pictures load apart from the lists, so screenshots and pixel checks wait until every
        // button has one.
        EXPECT_TRUE(waitUntil([&] {
            for (platform::UIButton *b : buttons)
                if (b->image().isNull())
                    return false;
            return true;
        }));
    }

    void screenshot(const char *name)
    {
        QDir().mkpath(kScreenshotDir);
        EXPECT_TRUE(platform::saveScreenshot(window.get(), QDir(kScreenshotDir).filePath(QString::fromLatin1(name))));
    }

    testsupport::TempDocuments documents;
    // Driven by the tests with a position, a failure or services switched off; it also counts the
    // location managers made.
    fakes::FakeLocationWorld location;
    ScriptedPlatform platformServer;
    QPointer<TraveViewController> tab;
    std::unique_ptr<platform::NavigationController> nav;
    std::unique_ptr<platform::UIWindow> window;
    QStringList shown;
    // Raw pointers recorded by the presenter and deleted in TearDown.
    QList<platform::ViewController *> presented;
    // The class names of the presented screens, in order.
    QStringList presentedLog;

private:
    // Kept for the fixture's lifetime, so the network and URL table settings hold for the whole
    // test.
    std::unique_ptr<testsupport::ScopedEnv> network_;
    std::unique_ptr<testsupport::ScopedEnv> table_;
};

TEST_F(EventScreensTest, TheTabLoadsBothListsOnceACityAndAgainForAnother)
{
    // Both loads held at the server: both overlays show at once.
    platformServer.hold("/action/recommend");
    // Both lists are held at the server so their two overlays can be seen together.
    platformServer.hold("/action/normal");
    openTab(false);
    ASSERT_TRUE(waitUntil([&] {
        // Each list is requested exactly once before anything is released.
        return platformServer.count("/action/recommend") == 1 && platformServer.count("/action/normal") == 1;
    }));
    QMap<int, QString> labels;
    for (ProgressHUD *hud : tab->view()->findChildren<ProgressHUD *>())
        labels.insert(hud->tag, hud->labelText());
    // The two overlays carry tags 0 and 111, with slightly different texts.
    EXPECT_EQ(labels, (QMap<int, QString>{{0, "正在加载数据"}, {111, "正在加载数据..."}}));
    platformServer.releaseAll();
    settle();

    for (const char *path : {"/action/recommend", "/action/normal"}) {
        const QList<QUrlQuery> queries = platformServer.queries(path);
        ASSERT_EQ(queries.size(), 1) << path;
        // Both lists are asked for with type code 2 and the stored city's area code.
        EXPECT_EQ(queries[0].queryItemValue("typeCode"), QStringLiteral("2")) << path;
        EXPECT_EQ(queries[0].queryItemValue("areaCode"), QStringLiteral("350100")) << path;
    }
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(tab->btn_city->text(), QStringLiteral("福州市"));
    EXPECT_EQ(tab->lb_address->text(), QStringLiteral("鼓楼区五四路"));
    EXPECT_EQ(namesOf(tab->recommendActionList()), kRecommended);
    EXPECT_EQ(tab->photosView->pageCount(), 3);
    EXPECT_EQ(tab->photosView->titleLabel()->text(), kRecommended[0]);
    EXPECT_TRUE(tab->photosView->actionAble()) << "the banner turns by itself";
    EXPECT_EQ(tab->photosView->actionTime(), 2);
    EXPECT_EQ(namesOf(tab->travel_Actions()), kOrdinary);
    EXPECT_EQ(tab->tav_list->numberOfRowsInSection(0), 4);

    // Back from another screen with the same city: the lists come from memory.
    appear(tab);
    // A return with the same city asks the server for nothing.
    EXPECT_EQ(platformServer.count("/action/recommend"), 1);
    EXPECT_EQ(platformServer.count("/action/normal"), 1);
    EXPECT_EQ(tab->photosView->pageCount(), 3);
    EXPECT_EQ(tab->tav_list->numberOfRowsInSection(0), 4);

    // A city chosen elsewhere reloads both.
    CoreManager::addLastArea(city("350500", "泉州市"));
    appear(tab);
    EXPECT_EQ(platformServer.queries("/action/recommend").last().queryItemValue("areaCode"), QStringLiteral("350500"));
    EXPECT_EQ(platformServer.queries("/action/normal").last().queryItemValue("areaCode"), QStringLiteral("350500"));
    EXPECT_EQ(tab->btn_city->text(), QStringLiteral("泉州市"));
    EXPECT_EQ(tab->areaCode(), QStringLiteral("350500"));
    // The first ordinary event now comes from the new city's list.
    EXPECT_EQ(tab->travel_Actions()->first().actionName, QStringLiteral("泉州城市夜景巡礼"));
}

TEST_F(EventScreensTest, RowsGrowWithTheirNames)
{
    openTab();
    // The height of one line of the row's bold 15 name in its 206-point box.
    const double line = platform::sizeWithFont(QStringLiteral("福"), platform::UIFont::boldSystemFontOfSize(15),
                                               QSizeF(206, 1000)).height();
    const struct {
        int row;
        int lines;
    } cases[] = {{0, 1}, {2, 3}};
    // Row 0 has a one-line name, and row 2 has the three-line one.
    for (const auto &c : cases) {
        const QRect frame = tab->tav_list->rectForRowAtIndexPath({0, c.row});
        // A row's height is its name's lines plus 53, within one point per line for rounding.
        EXPECT_NEAR(frame.height(), c.lines * line + 53, c.lines) << "row " << c.row;
        tab->tav_list->scrollToRowAtIndexPath({0, c.row});
        auto *cell = qobject_cast<ActionListCell *>(tab->tav_list->cellForRowAtIndexPath({0, c.row}));
        ASSERT_TRUE(cell);
        // growth is the name label's height over its default 24; the intro and the split line move
        // by it.
        const int growth = cell->lb_ActionName->height() - 24;
        EXPECT_EQ(cell->height(), frame.height());
        EXPECT_EQ(cell->lb_ActionIntro->y(), 33 + growth);
        EXPECT_EQ(cell->splitLineView->y(), 75 + growth);
        EXPECT_EQ(cell->lb_ActionName->text(), kOrdinary[c.row]);
        EXPECT_FALSE(cell->lb_ActionIntro->text().isEmpty());
    }
    ActionInfo unnamed;
    // An unnamed event gives the full -24, since an empty name measures zero.
    EXPECT_EQ(ActionListCell::getCellSubHeigth(unnamed), -24.0);

    // Rows are made anew each time the table asks, yet the cells they replace go.
    for (int i = 0; i < 5; ++i) {
        // Each reload replaces the cells. Sending the deferred deletions shows the replaced cells
        // were queued for deletion, leaving at most one cell per row.
        tab->tav_list->reloadData();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_LE(tab->tav_list->findChildren<ActionListCell *>().size(), 4);
}

TEST_F(EventScreensTest, ASingleEventPlaysAndAnyOtherOpensItsPage)
{
    openTab();
    // Ordinary rows: 1 is single, 0 is not.
    tab->tav_list->selectRowAtIndexPath({0, 1});
    // Selecting row 1 presents the player at once, without a page.
    ASSERT_EQ(presentedLog, QStringList{"MVLCMovieViewController"});
    EXPECT_EQ(lastPlayer()->actionInfo()->actionName, kOrdinary[1]);
    // The player gets the event but no camera.
    EXPECT_FALSE(lastPlayer()->varlo().has_value());
    EXPECT_EQ(nav->viewControllers().size(), 1) << "no page for a single event";

    // Row 0 opens its page on the stack.
    ActionPageViewController *page = openRow(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->actionInfo->actionName, kOrdinary[0]);
    nav->popViewControllerAnimated(false);
    settle();

    // Banner pages: 0 is single, 1 is not.
    auto banners = tab->photosView->findChildren<MYUIButton *>();
    ASSERT_EQ(banners.size(), 3);
    std::sort(banners.begin(), banners.end(), [](auto *a, auto *b) { return a->tag < b->tag; });
    // Each banner fills the whole banner view.
    EXPECT_EQ(banners[0]->size(), tab->photosView->size());
    // Banner 0's event is single and plays; banner 1's event opens a page.
    banners[0]->click();
    ASSERT_EQ(presentedLog.size(), 2);
    EXPECT_EQ(lastPlayer()->actionInfo()->actionName, kRecommended[0]);
    banners[1]->click();
    settle();
    ASSERT_TRUE(top<ActionPageViewController>());
    EXPECT_EQ(top<ActionPageViewController>()->actionInfo->actionName, kRecommended[1]);
    // Opening pages and playing do not reload the tab's banner list.
    EXPECT_EQ(platformServer.count("/action/recommend"), 1) << "opening events reloads nothing";
}

TEST_F(EventScreensTest, EachFailedLoadShowsOneAlertInEitherOrder)
{
    const struct {
        const char *failing;
        const char *other;
        bool failingFirst;
    } cases[] = {
        {"/action/recommend", "/action/normal", true},
        {"/action/recommend", "/action/normal", false},
        {"/action/normal", "/action/recommend", true},
        {"/action/normal", "/action/recommend", false},
    };
    // Each list is tried as the failing one, finishing both before and after the other.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.failing) + (c.failingFirst ? " finishes first" : " finishes last"));
        shown.clear();
        // The failing path replies with a refusal that carries this message.
        platformServer.answer(c.failing, ScriptedPlatform::refusal(QStringLiteral("活动数据维护中")));
        const char *last = c.failingFirst ? c.other : c.failing;
        const char *first = c.failingFirst ? c.failing : c.other;
        // Whichever path is to finish last is held, so the first one's handling can be seen on its
        // own.
        platformServer.hold(last);
        const int before = platformServer.count(last);
        openTab(false);
        // The first load finishes and is handled while the other still runs.
        ASSERT_TRUE(waitUntil([&] {
            // The first path has been handled when the held one has been requested and only its
            // overlay is left.
            return platformServer.count(last) == before + 1 && tab->view()->findChildren<ProgressHUD *>().size() == 1;
        }));
        ASSERT_TRUE(waitUntil([&] { return UIAlertView::visibleAlerts().isEmpty(); }));
        // The alert appears as soon as the failing load returns, before the other load finishes.
        EXPECT_EQ(shown.size(), c.failingFirst ? 1 : 0) << "after " << first;
        platformServer.release(last);
        settle();
        // Exactly one alert either way, with the refusal's message and a single button.
        EXPECT_EQ(shown, QStringList{"|活动数据维护中|确定"});

        // A failed banner load leaves no banner list and no pages; a failed ordinary load leaves
        // an empty list and no rows.
        const bool bannerFailed = std::string(c.failing) == "/action/recommend";
        EXPECT_EQ(tab->recommendActionList().has_value(), !bannerFailed);
        EXPECT_EQ(tab->photosView->pageCount(), bannerFailed ? 0 : 3);
        ASSERT_TRUE(tab->travel_Actions().has_value()) << "a failed ordinary load leaves an empty list";
        EXPECT_EQ(tab->tav_list->numberOfRowsInSection(0), bannerFailed ? 4 : 0);

        // Next appearance, same city: only the missing banner is asked for again.
        platformServer.answer(c.failing, std::nullopt);
        // The scripted refusal was removed just before, so the path replies normally again.
        const int recommended = platformServer.count("/action/recommend");
        const int ordinary = platformServer.count("/action/normal");
        appear(tab);
        // Only a missing banner list is asked for again; the ordinary list, present even when
        // empty, is not.
        EXPECT_EQ(platformServer.count("/action/recommend"), recommended + (bannerFailed ? 1 : 0));
        EXPECT_EQ(platformServer.count("/action/normal"), ordinary);
        EXPECT_EQ(tab->tav_list->numberOfRowsInSection(0), bannerFailed ? 4 : 0);
        // The successful retry adds no alert.
        EXPECT_EQ(shown.size(), 1);
        // Dropping the stack and window ends this case's tab before the next case opens one.
        nav.reset();
        window.reset();
    }
}

TEST_F(EventScreensTest, AnEmptyBannerIsAskedForOnEveryAppearance)
{
    // A successful reply that lists no actions.
    platformServer.answer("/action/recommend", R"({"returnCode":"1","msg":"ok","actions":[]})");
    openTab();
    EXPECT_EQ(tab->photosView->pageCount(), 0);
    EXPECT_EQ(tab->titleWithPage(0), std::nullopt);
    appear(tab);
    // An empty banner list is requested again on each appearance, like a failed one, while the
    // ordinary list is not.
    EXPECT_EQ(platformServer.count("/action/recommend"), 2);
    EXPECT_EQ(platformServer.count("/action/normal"), 1);
}

TEST_F(EventScreensTest, TheModeSheetOnlyCloses)
{
    openTab();
    QStringList sheets;
    platform::UIActionSheet::setAnswerer([&](const platform::UIActionSheet &sheet) -> std::optional<int> {
        // The sheet is recorded as title|buttons and answered with its first button.
        sheets << sheet.title() + QLatin1Char('|') + sheet.buttonTitles().join(QLatin1Char(','));
        return 0;
    });
    tab->modeChange();
    ASSERT_TRUE(waitUntil([] { return platform::UIActionSheet::visibleSheets().isEmpty(); }));
    platform::UIActionSheet::setAnswerer(nullptr);
    EXPECT_EQ(sheets, QStringList{"请选择|常用,最近,附近"});
    EXPECT_EQ(nav->viewControllers().size(), 1);
    // The count for "/action/" stays at the tab's two loads: the sheet starts none.
    EXPECT_EQ(platformServer.count("/action/"), 2);
}

TEST_F(EventScreensTest, APageWithVideosShowsTilesAndPlaysThemWithoutHistory)
{
    // Camera 10004 is made a favourite before the page loads, so its row shows the star set.
    Varlo favourite = Varlo::dic2Object(standin::SampleData::instance().camera(QStringLiteral("10004"))->object);
    CoreManager::addFavVarlo(favourite);
    ActionPageViewController *page = openPageWithVideos();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->traveNameLable->text(), kRecommended[1]);
    ASSERT_EQ(page->videoArray()->size(), 3);
    // With videos, the top part shows, the lower part starts at 138 and the content is 470 high.
    EXPECT_FALSE(page->endTopView->isHidden());
    EXPECT_EQ(page->endDownView->geometry(), QRect(0, 138, 320, 213));
    EXPECT_EQ(page->scrollerView->contentSize(), QSizeF(320, 470));
    // Tiles 120 wide start at 20 and 180, two to a 320-point page. The third starts at 340, which
    // is 320 + 20, the first slot of page two.
    EXPECT_EQ(page->vedioGirdView->pageCount(), 2) << "two tiles a page";
    EXPECT_FALSE(page->vedioGirdView->actionAble()) << "the video grid does not turn by itself";
    QList<platform::UIButton *> tiles;
    for (QWidget *w : page->vedioGirdView->viewsFromGird())
        tiles << qobject_cast<platform::UIButton *>(w);
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->geometry(), QRect(20, 0, 120, 80));
    EXPECT_EQ(tiles[1]->geometry(), QRect(180, 0, 120, 80));
    EXPECT_EQ(tiles[2]->geometry(), QRect(340, 0, 120, 80));

    ASSERT_EQ(page->varloTableView->numberOfRowsInSection(0), 3);
    QStringList names;
    for (int row = 0; row < 3; ++row) {
        page->varloTableView->scrollToRowAtIndexPath({0, row});
        auto *cell = qobject_cast<RoadListCell *>(page->varloTableView->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        names << cell->varlo().varloId.value_or(QString());
        // Only the favourite's row is marked.
        EXPECT_EQ(cell->varlo().isFaved, cell->varlo().varloId == QStringLiteral("10004"));
        // Each cell's height matches the table's row rect.
        EXPECT_EQ(cell->height(), page->varloTableView->rectForRowAtIndexPath({0, row}).height());
    }
    EXPECT_EQ(names, (QStringList{"10001", "10004", "10007"}));
    // Back to the top, so the screenshot shows the first rows.
    page->varloTableView->scrollToRowAtIndexPath({0, 0});

    waitForPictures(tiles);
    screenshot("event-page-videos.png");

    // A tile plays its video and writes no history.
    tiles[1]->click();
    ASSERT_EQ(presentedLog, QStringList{"MVLCMovieViewController"});
    EXPECT_EQ(lastPlayer()->videoInfo()->rtsp, page->videoArray()->at(1).rtsp);
    EXPECT_FALSE(lastPlayer()->varlo().has_value());
    // Playing a tile leaves this city's history empty.
    EXPECT_TRUE(CoreManager::queryHistoryVarlosByTypeCode(std::nullopt, QStringLiteral("350100")).isEmpty());

    // A row writes the history, then plays the camera.
    page->varloTableView->selectRowAtIndexPath({0, 2});
    ASSERT_EQ(presentedLog.size(), 2);
    EXPECT_EQ(lastPlayer()->varlo()->varloId, QStringLiteral("10007"));
    const QList<Varlo> history = CoreManager::queryHistoryVarlosByTypeCode(std::nullopt, QStringLiteral("350100"));
    // One history entry, holding the selected row's camera.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].varloId, QStringLiteral("10007"));

    // Back from the player: both parts stay loaded.
    appear(page);
    // A return from the player requests neither the videos nor the page again.
    EXPECT_EQ(platformServer.count("/action/videos"), 1);
    EXPECT_EQ(platformServer.count("/action/page"), 1);
}

TEST_F(EventScreensTest, APageWithoutVideosMovesItsCamerasUp)
{
    openTab();
    const struct {
        int row;
        int cameras;
        const char *shot;
    } cases[] = {{2, 4, "event-page-no-videos.png"}};
    for (const auto &c : cases) {
        ActionPageViewController *page = openRow(c.row);
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->videoArray().has_value());
        EXPECT_TRUE(page->videoArray()->isEmpty());
        EXPECT_TRUE(page->endTopView->isHidden());
        // Without videos, the top part is hidden and the lower part moves up to 0. This takes 138
        // off the content height: 470 - 138 = 332.
        EXPECT_EQ(page->endDownView->geometry(), QRect(0, 0, 320, 213));
        EXPECT_EQ(page->scrollerView->contentSize(), QSizeF(320, 470 - 138));
        EXPECT_EQ(page->varloTableView->numberOfRowsInSection(0), c.cameras);
        screenshot(c.shot);
        nav->popViewControllerAnimated(false);
        settle();
    }
    // An event whose page has no cameras: its one video and no rows.
    ActionPageViewController *page = openRow(3);
    // Row 3's page has one video and an empty camera list, and its lower part stays at 138.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->videoArray()->size(), 1);
    EXPECT_EQ(page->endDownView->geometry(), QRect(0, 138, 320, 213));
    EXPECT_EQ(page->varloTableView->numberOfRowsInSection(0), 0);
}

TEST_F(EventScreensTest, AnEventPageWithThousandsOfCamerasMakesOnlyTheRowsInSight)
{
    openTab();
    // The page reply lists 2000 cameras, whose ids run from 300000 by index, as the last row's
    // 301999 shows.
    platformServer.answer("/action/page", longlist::cameraReply(2000));
    Varlo liked = Varlo::init();
    liked.varloId = QStringLiteral("300001");
    liked.cityId = QStringLiteral("350100");
    // Camera 300001, at index 1, is made a favourite first, so the loaded list marks it.
    CoreManager::addFavVarlo(liked);
    ActionPageViewController *page = openRow(0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->pageInfo().has_value());
    // A reference into the page's own list, so changes the page makes show here.
    const QList<Varlo> &cameras = page->pageInfo()->varlolist;
    ASSERT_EQ(cameras.size(), 2000);
    ASSERT_EQ(page->varloTableView->numberOfRowsInSection(0), 2000);
    EXPECT_TRUE(cameras[1].isFaved);
    // Rows in sight have cells; the others have none until they scroll in.
    EXPECT_LT(longlist::cameraCellCount(), 60);
    // Row 1999 is out of sight and so has no cell.
    EXPECT_EQ(page->varloTableView->cellForRowAtIndexPath({0, 1999}), nullptr);

    // Through the whole list: each row its camera, as a fresh cell would show
    // it, and cells reused as rows scroll out and in.
    EXPECT_LT(longlist::scrollThroughChecking(page->varloTableView, cameras, window.get()), 60);
    // Cells scrolled out of sight wait to be reused.
    EXPECT_GT(page->varloTableView->reusableCellCount(), 0);

    // A star changed on a row stays changed when the row comes back on a reused cell.
    page->varloTableView->scrollToRowAtIndexPath({0, 4});
    auto *fifth = qobject_cast<RoadListCell *>(page->varloTableView->cellForRowAtIndexPath({0, 4}));
    ASSERT_TRUE(fifth);
    // The star click writes into the page's camera list, not only into the cell.
    fifth->btn_fav->click();
    EXPECT_TRUE(cameras[4].isFaved);
    // Scrolling far away and back brings row 4 onto a reused cell.
    page->varloTableView->scrollToRowAtIndexPath({0, 1500});
    page->varloTableView->scrollToRowAtIndexPath({0, 4});
    longlist::expectRowLikeFreshCell(page->varloTableView, 4, cameras[4]);

    // The last row plays its camera.
    page->varloTableView->selectRowAtIndexPath({0, 1999});
    ASSERT_TRUE(lastPlayer());
    // The last row, index 1999, plays camera 301999.
    EXPECT_EQ(lastPlayer()->varlo()->varloId, QStringLiteral("301999"));
    screenshot("event-page-2000-cameras.png");
}

TEST_F(EventScreensTest, AFailedPartOfAPageIsAskedForAgainAndTheOtherStays)
{
    openTab();
    // Only the video part of the page is refused.
    platformServer.answer("/action/videos", ScriptedPlatform::refusal(QStringLiteral("视频服务暂不可用")));
    ActionPageViewController *page = openRow(0);
    ASSERT_TRUE(page);
    // One alert for the failed part.
    EXPECT_EQ(shown, QStringList{"|视频服务暂不可用|确定"});
    EXPECT_FALSE(page->videoArray().has_value());
    EXPECT_EQ(page->endDownView->geometry(), QRect(0, 138, 320, 213)) << "no layout change";
    EXPECT_EQ(page->varloTableView->numberOfRowsInSection(0), 3) << "the page's own load went on";

    // The videos path replies normally again.
    platformServer.answer("/action/videos", std::nullopt);
    appear(page);
    EXPECT_EQ(shown.size(), 1);
    // The next appearance asks only for the failed videos and keeps the page part.
    EXPECT_EQ(platformServer.count("/action/videos"), 2);
    EXPECT_EQ(platformServer.count("/action/page"), 1);
    EXPECT_EQ(page->videoArray()->size(), 2);
    // Two videos fit on one grid page.
    EXPECT_EQ(page->vedioGirdView->pageCount(), 1);
}

TEST_F(EventScreensTest, TheHomeBannersPageListsCamerasAndPinsThemOnTheMap)
{
    // The event's picture does not arrive: the banner placeholder stays.
    platformServer.answer("/img/action-701", "");
    // The event's picture is answered with an empty reply; the camera 10007 made a favourite here
    // is the page's third row.
    Varlo favourite = Varlo::dic2Object(standin::SampleData::instance().camera(QStringLiteral("10007"))->object);
    CoreManager::addFavVarlo(favourite);
    auto *page = new TraveMoreViewController;
    // Event 701 is the second in kRecommended.
    page->actionInfo = sampleEvent(QStringLiteral("701"));
    show(page);
    EXPECT_EQ(page->titleLable->text(), kRecommended[1]);
    // Once the page has loaded, actionInfo is cleared.
    EXPECT_FALSE(page->actionInfo.has_value()) << "the page record keeps the event";
    ASSERT_TRUE(page->actionPageInfo().has_value());
    // This page's content is 480 high.
    EXPECT_EQ(page->scrollView->contentSize(), QSizeF(320, 480));
    ASSERT_EQ(page->tableView->numberOfRowsInSection(0), 3);
    page->tableView->scrollToRowAtIndexPath({0, 2});
    auto *third = qobject_cast<RoadListCell *>(page->tableView->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->varlo().isFaved);
    page->tableView->scrollToRowAtIndexPath({0, 0});
    // Gives the picture's empty reply time to arrive before the check that the placeholder is
    // still shown.
    QTest::qWait(100);
    EXPECT_EQ(page->imageView->image(), platform::UIImage::imageNamed(QStringLiteral("img_banner.png")));
    EXPECT_EQ(platformServer.count("/action/videos"), 0) << "this page shows no videos";
    screenshot("home-banner-event-page.png");

    // Selecting a row writes the history and presents the player for the row's camera.
    page->tableView->selectRowAtIndexPath({0, 0});
    ASSERT_EQ(presentedLog, QStringList{"MVLCMovieViewController"});
    EXPECT_EQ(lastPlayer()->varlo()->varloId, QStringLiteral("10001"));
    EXPECT_EQ(CoreManager::queryHistoryVarlosByTypeCode(std::nullopt, QStringLiteral("350100")).size(), 1);

    // The map button presents the map with the page's camera list.
    page->view()->findChild<QAbstractButton *>(QStringLiteral("mapButton"))->click();
    ASSERT_EQ(presentedLog.size(), 2);
    auto *map = qobject_cast<MyMapViewController *>(presented.last());
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->varloList.has_value());
    EXPECT_EQ(*map->varloList, page->actionPageInfo()->varlolist);

    appear(page);
    // A return does not reload the page.
    EXPECT_EQ(platformServer.count("/action/page"), 1);
}

// The page opened from a home banner shows the street in its address row at
// once; ↻ says it is locating until the answer comes.
TEST_F(EventScreensTest, TheHomeBannersPageShowsWhereTheUserIsAndWhenItIsLocating)
{
    const QString locating = QStringLiteral("正在获取位置信息");
    const QString failed = QStringLiteral("获取位置信息失败");
    const struct {
        const char *name;
        std::optional<QString> stored;
        QString shownFirst;
    } cases[] = {
        {"a street stored before", QStringLiteral("鼓楼区五四路"), QStringLiteral("鼓楼区五四路")},
        {"none stored: a new fix", std::nullopt, locating},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // nullopt clears the stored street.
        CoreManager::addLastStreet(c.stored);
        const int managersBefore = location.managersMade;
        auto *page = new TraveMoreViewController;
        page->actionInfo = sampleEvent(QStringLiteral("701"));
        show(page);
        EXPECT_EQ(page->lb_address->text(), c.shownFirst);
        // A stored street needs no location manager; without one, a new manager is made when the
        // page shows.
        EXPECT_EQ(location.managersMade, managersBefore + (c.stored ? 0 : 1));
        if (!c.stored) {
            // Delivers a position, after which the row shows the street.
            ASSERT_NO_FATAL_FAILURE(tabtest::locateOnWusiRoad(location));
            EXPECT_EQ(page->lb_address->text(), QStringLiteral("鼓楼区五四路"));
        }

        auto *relocate = page->view()->findChild<QAbstractButton *>(QStringLiteral("btn_location"));
        ASSERT_TRUE(relocate);
        // Relocating always shows the locating text first.
        relocate->click();
        EXPECT_EQ(page->lb_address->text(), locating);
        if (c.stored)
            screenshot("event-page-locating.png");
        // A failure from the manager shows the failed text.
        location.manager()->fail(0);
        EXPECT_EQ(page->lb_address->text(), failed);

        // With location services off nothing is located: the row says so
        // rather than staying on the locating text.
        location.enabled = false;
        relocate->click();
        EXPECT_EQ(page->lb_address->text(), failed);
        location.enabled = true;
        // Ends this case's page before the next case opens one.
        nav.reset();
        window.reset();
    }
}

TEST_F(EventScreensTest, TheTabRendersItsBannerAndRows)
{
    openTab();
    tab->photosView->endAction();
    QList<platform::UIButton *> banners;
    for (MYUIButton *b : tab->photosView->findChildren<MYUIButton *>())
        banners << b;
    waitForPictures(banners);
    const QImage image = platform::renderWidget(window.get());
    // The banner shows a picture, not the placeholder's backdrop, and rows are drawn.
    EXPECT_NE(image.pixel(160, 60), image.pixel(160, 390));
    screenshot("events-tab.png");
}

TEST_F(EventScreensTest, TheTabsButtonsAndAddressLabel)
{
    CoreManager::addLastStreet(std::nullopt);
    openTab();
    // No street is stored, so the tab locates and shows the street from the position it gets.
    ASSERT_NO_FATAL_FAILURE(tabtest::locateOnWusiRoad(location));
    EXPECT_EQ(tab->lb_address->text(), QStringLiteral("鼓楼区五四路"));

    // Without a stored street each appearance asks for a new fix.
    const std::shared_ptr<LocationKit> first = tab->locationKit();
    appear(tab);
    // Without a stored street, each appearance makes a new LocationKit.
    EXPECT_NE(tab->locationKit(), first);
    location.manager()->fail(0);
    EXPECT_EQ(tab->lb_address->text(), QStringLiteral("获取位置信息失败"));

    // A touch on the screen puts the keyboard away.
    tab->searchBar->becomeFirstResponder();
    // The search bar must hold the focus before the click, or the check after it proves nothing.
    ASSERT_TRUE(waitUntil([&] { return tab->searchBar->isFirstResponder(); }));
    // A click on the address label, not on a control, is enough.
    QTest::mouseClick(tab->lb_address, Qt::LeftButton);
    EXPECT_FALSE(tab->searchBar->isFirstResponder());

    const struct {
        const char *button;
        const char *screen;
    } cases[] = {{"btn_city", "SuperCityChooseViewController"}, {"btn_login", "MemberLoginViewController"}};
    // Each button pushes its screen, whose nibName is its class name.
    for (const auto &c : cases) {
        tab->view()->findChild<QAbstractButton *>(QString::fromLatin1(c.button))->click();
        ASSERT_EQ(nav->viewControllers().size(), 2) << c.button;
        EXPECT_STREQ(nav->topViewController()->metaObject()->className(), c.screen);
        EXPECT_EQ(nav->topViewController()->nibName(), QString::fromLatin1(c.screen));
        // Popping back before the next button leaves the stack with one screen again.
        nav->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(EventScreensTest, TheMapBeforeThePageHasLoadedHasNoCameras)
{
    // The page reply is held so the map can be opened before it arrives.
    platformServer.hold("/action/page");
    auto *page = new TraveMoreViewController;
    page->actionInfo = sampleEvent(QStringLiteral("702"));
    show(page, false);
    ASSERT_TRUE(waitUntil([&] { return platformServer.count("/action/page") == 1; }));
    // The map opened before the page reply gets no camera list: nullopt, not an empty one.
    page->showMap();
    ASSERT_EQ(presentedLog, QStringList{"MyMapViewController"});
    EXPECT_FALSE(qobject_cast<MyMapViewController *>(presented.last())->varloList.has_value());
    platformServer.releaseAll();
    settle();
    // Once released, the page lists its two cameras.
    EXPECT_EQ(page->tableView->numberOfRowsInSection(0), 2);
}

TEST_F(EventScreensTest, AnEventPageScrollsUnderTheWheelAndTheTouchpad)
{
    ActionPageViewController *page = openPageWithVideos();
    ASSERT_TRUE(page);
    QList<platform::UIButton *> tiles;
    for (QWidget *w : page->vedioGirdView->viewsFromGird())
        tiles << qobject_cast<platform::UIButton *>(w);
    waitForPictures(tiles);
    platform::UIScrollView *scroller = page->scrollerView;
    ASSERT_EQ(scroller->contentOffset(), QPointF(0, 0));
    // end is the largest offset the page can scroll to.
    const double end = scroller->contentSize().height() - scroller->height();
    // The page must be able to scroll further than one 60-point wheel step.
    ASSERT_GT(end, 60);

    // A wheel step over the video tiles scrolls the page, not the tiles.
    const QPoint overTiles = tiles[0]->mapTo(window.get(), tiles[0]->rect().center());
    // One 120 wheel notch over the tiles moves the page by 60 and leaves the grid's own scroller
    // at 0.
    EXPECT_TRUE(testsupport::wheelAt(window.get(), overTiles, QPoint(0, -120)));
    EXPECT_EQ(scroller->contentOffset(), QPointF(0, 60));
    EXPECT_EQ(page->vedioGirdView->findChild<platform::UIScrollView *>()->contentOffset(), QPointF(0, 0));

    // A touchpad's small steps over the camera rows go on to the end.
    const QPoint overRows = page->varloTableView->mapTo(window.get(), QPoint(160, 20));
    // Ten small steps over the camera rows reach the end and stop there.
    for (int i = 0; i < 10; ++i)
        testsupport::wheelAt(window.get(), overRows, QPoint(0, -30));
    EXPECT_EQ(scroller->contentOffset(), QPointF(0, end));
    screenshot("event-page-wheel.png");

    // And back up to the top, over the tiles where they are now (the rows
    // would scroll their own list first).
    const QPoint overTilesNow = tiles[0]->mapTo(window.get(), tiles[0]->rect().center());
    // 240 over the tiles at their scrolled position brings the page back to 0.
    EXPECT_TRUE(testsupport::wheelAt(window.get(), overTilesNow, QPoint(0, 240)));
    EXPECT_EQ(scroller->contentOffset(), QPointF(0, 0));
}
