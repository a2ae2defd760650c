// The road-condition tab against the stand-in platform: a load on every
// appearance, its rows nearest first, the favourite marks, the rows' heights
// and reuse, and what its rows and buttons open.
#include "TabScreenFixture.h"

#include "AppDelegate.h"
#include "map/MyMapViewController.h"
#include "map/POI.h"
#include "map/SuperCityChooseViewController.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/MapView.h"
#include "player/MVLCMovieViewController.h"
#include "screens/HomeViewController.h"
#include "screens/LuKuanViewController.h"
#include "screens/MemberLoginViewController.h"
#include "screens/RoadListCell.h"
#include "screens/SearchResultView.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

using tabtest::fuzhou;

namespace {

// A road-camera reply of the given names, each a little further out.
std::string roadReply(const QStringList &names)
{
    // Each name becomes a Fuzhou road camera (typeCode 1) with an id counting up from 70001.
    // Latitude is 26.0745 + 0.01 × (count − i), so with three names the latitudes are 26.1045,
    // 26.0945 and 26.0845. Only latitude varies, so the last name lies nearest the list's base
    // point, and a list sorted nearest first starts with id 70003, as the row-height test expects.
    QJsonArray list;
    for (int i = 0; i < names.size(); ++i)
        list.append(QJsonObject{{"varloId", 70001 + i},
                                {"puName", names[i]},
                                {"cityId", "350100"},
                                {"isOnline", 1},
                                {"latitude", QString::number(26.0745 + 0.01 * (names.size() - i), 'f', 6)},
                                {"longitude", "119.2965"},
                                {"varloType", QJsonObject{{"typeCode", 1}, {"typeName", "道路交通"}}}});
    // Wrapped with returnCode "1" and msg "ok", the shape of a successful list reply. It is
    // returned as compact JSON in a std::string, the form platformServer.answer takes.
    return QJsonDocument(QJsonObject{{"returnCode", "1"}, {"msg", "ok"}, {"varlos", list}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

} // namespace

// Every test here starts with Fuzhou stored as the last area. The tab's list request therefore
// carries city code 350100 unless a test removes the stored area first.
class RoadTabTest : public tabtest::TabScreenTest {
protected:
    void SetUp() override
    {
        TabScreenTest::SetUp();
        // Stored before any test opens the tab, because the first load reads the city as the
        // screen opens.
        CoreManager::addLastArea(fuzhou());
    }

    // Opening the screen sends the first /varlo/list request. The tests count it as load number
    // one.
    void openRoad()
    {
        road = new LuKuanViewController;
        open(road);
    }

    // Shows the tab again as the tab bar does, and tells the overlay's label
    // while the load runs.
    QString appearAndSeeLabel()
    {
        road->viewWillAppear(false);
        // The overlay is read before settle(). Settling lets the load end and removes the overlay,
        // so read afterwards the label would be gone. An empty string means no overlay was found
        // at all.
        const auto huds = road->view()->findChildren<platform::ProgressHUD *>();
        const QString label = huds.isEmpty() ? QString() : huds.first()->labelText();
        settle();
        return label;
    }

    // A QPointer becomes null if the screen is destroyed. TheTabRendersItsRows points it at the
    // tab the application itself built.
    QPointer<LuKuanViewController> road;
};

// The first load asks for road cameras (typeCode 1) of the stored city with an empty name filter.
// After that, each way the tab comes back into view sends one more request, counted 2, 3 and 4:
// appearing again, a pushed chooser popped, and the map dismissed.
TEST_F(RoadTabTest, EveryAppearanceLoadsTheRoadCamerasNearestFirst)
{
    openRoad();
    ASSERT_EQ(requests("/varlo/list").size(), 1);
    const auto asked = requests("/varlo/list").last();
    EXPECT_EQ(asked.value("cityCode"), QStringLiteral("350100"));
    EXPECT_EQ(asked.value("typeCode"), QStringLiteral("1"));
    EXPECT_EQ(asked.value("name"), QString());
    EXPECT_EQ(road->btn_city->text(), QStringLiteral("福州市"));

    const QList<Varlo> list = road->travel_varlos();
    ASSERT_EQ(list.size(), 3);
    for (const Varlo &v : list)
        EXPECT_EQ(v.typeCode, QStringLiteral("1"));
    // Nearest first is checked pairwise with <=, so cameras at equal distance in either order
    // still pass.
    for (int i = 1; i < list.size(); ++i)
        EXPECT_LE(list[i - 1].getDistance(), list[i].getDistance());
    EXPECT_EQ(road->tav_list->numberOfRowsInSection(0), 3);

    // The tab shown again, a pushed screen popped, the map closed: each loads.
    EXPECT_EQ(appearAndSeeLabel(), QStringLiteral("正在加载数据"));
    EXPECT_EQ(requests("/varlo/list").size(), 2);
    // The city chooser is pushed and popped without a choice. Its pop alone counts as an
    // appearance and reloads.
    road->selectCity();
    settle();
    ASSERT_TRUE(top<SuperCityChooseViewController>());
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(requests("/varlo/list").size(), 3);
    // The map is presented modally. Dismissing it brings the tab back, which reloads, and the list
    // still holds the three cameras.
    road->showMap();
    ASSERT_TRUE(presented<MyMapViewController>());
    presented<MyMapViewController>()->dismissModalViewControllerAnimated(false);
    settle();
    EXPECT_EQ(requests("/varlo/list").size(), 4);
    EXPECT_EQ(road->travel_varlos().size(), 3);
}

TEST_F(RoadTabTest, RowsGrowWithTheirNamesAndShareCellsOfOneHeight)
{
    const QString longName = QStringLiteral("福州三环快速路与福飞路交叉口北向南高清监控点（近洪山桥）");
    // The middle name is long enough to need more height than the short ones. By roadReply's
    // latitudes the third camera, 70003, comes first.
    platformServer.answer("/varlo/list", roadReply({QStringLiteral("福州五一广场"), longName,
                                                    QStringLiteral("福州东街口")}));
    // A favourite of this city stored under another kind still shows its mark.
    ASSERT_NO_FATAL_FAILURE(
        tabtest::addFuzhouFavourite(QStringLiteral("70003"), QStringLiteral("福州东街口"), QStringLiteral("2")));
    openRoad();

    const QList<Varlo> list = road->travel_varlos();
    ASSERT_EQ(list.size(), 3);
    // 70003 was stored as a favourite of kind "2" while this tab lists kind "1". It is still
    // marked, so the mark follows the camera and not the kind it was stored under.
    EXPECT_EQ(list[0].varloId, QStringLiteral("70003")) << "nearest first";
    EXPECT_TRUE(list[0].isFaved);
    EXPECT_FALSE(list[1].isFaved);
    const QImage on = platform::UIImage::imageNamed(QStringLiteral("Favorites-a.png"));

    QMap<QString, int> heights;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // A row is the name's sub-height plus 71, rounded. The reuse identifier is "RoadListCell"
        // followed by the sub-height in %f form. For example, a sub-height of 20 gives
        // "RoadListCell20.000000" and a row of 91.
        const double h = RoadListCell::getCellSubHeigth(list[i]);
        auto *cell = qobject_cast<RoadListCell *>(road->tav_list->cellForRowAtIndexPath({0, i}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), QString::asprintf("RoadListCell%f", h));
        EXPECT_EQ(road->tav_list->rectForRowAtIndexPath({0, i}).height(), int(std::lround(h + 71)));
        EXPECT_EQ(cell->btn_fav->image(platform::UIButton::Normal) == on, list[i].isFaved);
        // The map is keyed by identifier, so rows of equal height collapse into one entry. Two
        // entries mean the two short names share one height and the long name has its own.
        heights[cell->reuseIdentifier()] = int(h);
    }
    EXPECT_EQ(heights.size(), 2) << "the long name has its own identifier";
    EXPECT_EQ(list[1].puName, longName);
    EXPECT_GT(RoadListCell::getCellSubHeigth(list[1]), RoadListCell::getCellSubHeigth(list[0]));

    // Cells of a height come back for rows of that height.
    QList<platform::UITableViewCell *> before;
    for (int i = 0; i < 3; ++i)
        before << road->tav_list->cellForRowAtIndexPath({0, i});
    // The cells are reloaded after being recorded. The tall row is the only one asking for its
    // identifier, so it must get back its own cell, while the two short rows may swap theirs.
    road->tav_list->reloadData();
    QList<platform::UITableViewCell *> after;
    for (int i = 0; i < 3; ++i)
        after << road->tav_list->cellForRowAtIndexPath({0, i});
    EXPECT_EQ(after[1], before[1]) << "the one tall cell";

    // A star tapped on a row stays as the user left it when the row is filled again.
    qobject_cast<RoadListCell *>(after[1])->btn_fav->click();
    // The tap writes through to the tab's list data. The reload below refills the row from that
    // data, so the star stays on.
    EXPECT_TRUE(road->travel_varlos().at(1).isFaved);
    road->tav_list->reloadData();
    EXPECT_EQ(qobject_cast<RoadListCell *>(road->tav_list->cellForRowAtIndexPath({0, 1}))->btn_fav->image() == on, true);
    // The two short rows are compared as a set because the test doesn't fix which of the two
    // same-height cells each one gets back.
    EXPECT_TRUE(QSet<platform::UITableViewCell *>({before[0], before[2]})
                == QSet<platform::UITableViewCell *>({after[0], after[2]}));
}

// A row tap writes the history before anything is settled, then presents the player. The play
// request is marked as coming from an ordinary list.
TEST_F(RoadTabTest, ARowTapWritesTheHistoryThenPlays)
{
    openRoad();
    const Varlo camera = road->travel_varlos().first();
    road->tav_list->selectRowAtIndexPath({0, 0});
    // This is queried straight after the tap with no settle, so the history must already be
    // written by the tap itself. std::nullopt as the kind matches cameras of any kind.
    const auto history = CoreManager::queryHistoryVarlosByTypeCode(std::nullopt, QStringLiteral("350100"));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].varloId, camera.varloId);
    auto *player = presented<MVLCMovieViewController>();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->varlo()->varloId, camera.varloId);
    // Opened from this tab the player gets no request flag and the play origin is "1". The member
    // list below uses flag "2" and origin "2" instead.
    EXPECT_FALSE(player->reqFlag().has_value());
    // The play request is sent asynchronously, so the test waits for it rather than reading it at
    // once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !requests("/varlo/play").isEmpty(); }));
    EXPECT_EQ(requests("/varlo/play").first().value("varloId"), camera.varloId);
    EXPECT_EQ(requests("/varlo/play").first().value("origin"), QStringLiteral("1")) << "an ordinary list";

    // Closing the player shows the tab again, which loads again.
    const int loads = requests("/varlo/list").size();
    player->dismiss();
    settle();
    // Dismissal finishes asynchronously. The tab's reappearance, and with it the reload, follows
    // only once nothing is presented, hence the second settle.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !nav->presentedViewController(); }));
    settle();
    EXPECT_EQ(requests("/varlo/list").size(), loads + 1);
}

// A camera opened from the map is one the user watched, as from a row: the
// home screen's 最近 holds it afterwards. The player comes over the map.
TEST_F(RoadTabTest, ACameraOpenedFromTheMapIsUnderRecent)
{
    openRoad();
    ASSERT_EQ(road->travel_varlos().size(), 3);
    const Varlo camera = road->travel_varlos().at(1);
    road->showMap();
    auto *map = presented<MyMapViewController>();
    ASSERT_TRUE(map);
    map->mapView()->setCenterCoordinate(*POI::coordinateOf(camera.latitude, camera.longitude));
    platform::AnnotationView *pin = nullptr;
    // The pin is found by matching each annotation's POI against the camera id. Annotations that
    // are not POIs, or carry no camera, are skipped. pin stays null if nothing matches, which the
    // assertion below catches.
    for (const auto &annotation : map->mapView()->annotations()) {
        auto poi = std::dynamic_pointer_cast<POI>(annotation);
        if (poi && poi->varlo() && poi->varlo()->varloId == camera.varloId)
            pin = map->mapView()->viewForAnnotation(annotation.get());
    }
    ASSERT_TRUE(pin);
    // Tapping the callout presents the player on the map itself, not on the tab beneath it.
    map->calloutTapped(map->mapView(), pin);
    auto *player = qobject_cast<MVLCMovieViewController *>(map->presentedViewController());
    ASSERT_TRUE(player) << "presented over the map itself";
    EXPECT_EQ(player->varlo()->varloId, camera.varloId);
    settle();
    // The map is dismissed only after settling, so the player's opening work has run by then.
    map->dismissModalViewControllerAnimated(false);
    settle();

    // A new home screen, opened after the map is gone, reads the history afresh.
    auto *home = new HomeViewController;
    open(home);
    // Tag 912 is the home button that switches the list to the recent mode, which is asserted
    // below. Every button carrying the tag is clicked.
    for (auto *button : home->view()->findChildren<platform::UIButton *>())
        if (button->property("tag").toInt() == 912)
            button->click();
    settle();
    ASSERT_EQ(home->orderType(), HomeListModeRecent);
    QStringList recent;
    for (const Varlo &v : home->varloList_show())
        recent << v.varloId.value_or(QString());
    // Exactly one entry is expected: the camera opened from the map is the only one watched in
    // this test.
    EXPECT_EQ(recent, QStringList{*camera.varloId});
}

TEST_F(RoadTabTest, AFailedLoadEmptiesTheListAndTheMap)
{
    openRoad();
    ASSERT_EQ(road->tav_list->numberOfRowsInSection(0), 3);
    road->showMap();
    ASSERT_TRUE(presented<MyMapViewController>());
    // The map receives the tab's current list of three cameras when it opens.
    EXPECT_EQ(presented<MyMapViewController>()->varloList->size(), 3);
    presented<MyMapViewController>()->dismissModalViewControllerAnimated(false);
    settle();

    // A refusal carries its own message, and the alert shows that text as given, as "|message|确定".
    platformServer.answer("/varlo/list", ScriptedPlatform::refusal(QStringLiteral("城市编码错误")));
    appearAndSeeLabel();
    EXPECT_EQ(shown, QStringList{"|城市编码错误|确定"});
    // A failed load drops the previous cameras rather than keeping the last good list. The map
    // opened afterwards gets an empty list, not a null one.
    EXPECT_TRUE(road->travel_varlos().isEmpty());
    EXPECT_EQ(road->tav_list->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(road->tav_list->visibleCells().isEmpty());
    road->showMap();
    ASSERT_TRUE(presented<MyMapViewController>());
    ASSERT_TRUE(presented<MyMapViewController>()->varloList);
    EXPECT_TRUE(presented<MyMapViewController>()->varloList->isEmpty());
}

TEST_F(RoadTabTest, WithoutACityTheListIsAskedForAllTheSame)
{
    // With the stored area removed, the tab still loads, sending an empty cityCode, and leaves the
    // city button blank.
    platform::UserDefaults::remove(QStringLiteral("KEY_LASTAREA"));
    openRoad();
    EXPECT_EQ(road->btn_city->text(), QString());
    ASSERT_EQ(requests("/varlo/list").size(), 1);
    EXPECT_EQ(requests("/varlo/list").last().value("cityCode"), QString());
    EXPECT_EQ(nav->topViewController(), road.data()) << "the tab pushes no chooser by itself";
}

TEST_F(RoadTabTest, ButtonsAndTheSearchBarOpenTheirScreens)
{
    openRoad();
    road->loginAction();
    settle();
    EXPECT_TRUE(top<MemberLoginViewController>());
    nav->popViewControllerAnimated(false);
    settle();

    // Cancel with an empty search text still pushes the search results screen, with an empty
    // keyword.
    road->searchBar->setText(QString());
    road->searchBar->tapCancelButton();
    settle();
    auto *search = top<SearchResultView>();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->keyword, QString());
}

TEST_F(RoadTabTest, TheAddressLabelFollowsTheLocation)
{
    openRoad();
    ASSERT_NO_FATAL_FAILURE(tabtest::locateOnWusiRoad(location));
    EXPECT_EQ(road->lb_address->text(), QStringLiteral("鼓楼区五四路"));
    // Every appearance asks again; a failure is told.
    const int managers = location.managersMade;
    road->viewWillAppear(false);
    settle();
    EXPECT_EQ(location.managersMade, managers + 1);
    location.manager()->fail(0);
    EXPECT_EQ(road->lb_address->text(), QStringLiteral("获取位置信息失败"));
    EXPECT_EQ(road->tav_list->numberOfRowsInSection(0), 3) << "the list does not depend on it";
}

// The whole client on the road tab; the picture goes to the build's screenshots folder.
TEST_F(RoadTabTest, TheTabRendersItsRows)
{
    // The version check is answered before the application starts up.
    platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
    AppDelegate delegate;
    delegate.application();
    // The fixture's own window is released, and the picture is taken of the application's window.
    window.reset();
    // The second tab (index 1) is selected. The top of its navigation stack must be the road tab.
    delegate.tabView()->selectedItem(delegate.tabView()->tabItemsArray().at(1));
    auto *tab = qobject_cast<platform::NavigationController *>(delegate.tabView()->tabViewControllers().at(1));
    road = qobject_cast<LuKuanViewController *>(tab->topViewController());
    ASSERT_TRUE(road);
    // The test waits until the first load has ended, with no task running and no overlay left in
    // the window, so the picture shows rows rather than the overlay.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return platform::ProgressHUD::runningTasks() == 0 && delegate.window()->findChildren<platform::ProgressHUD *>().isEmpty();
    }));
    ASSERT_NO_FATAL_FAILURE(tabtest::locateOnWusiRoad(location, 26.0745, 119.2965));
    EXPECT_EQ(road->tav_list->numberOfRowsInSection(0), 3);
    // mkpath creates the folder if it is missing. save returns false if the file cannot be
    // written, which fails the expectation.
    QDir().mkpath(KELVORA_SCREENSHOT_DIR);
    const QImage image = platform::renderWidget(delegate.window());
    EXPECT_TRUE(image.save(KELVORA_SCREENSHOT_DIR "/road_tab.png"));
}
