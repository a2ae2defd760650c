// The three city choosers through the road tab that pushes them, against the
// stand-in platform: the first start's area fill, the hot cities with their
// count badges, the located city and its states, the province and city lists,
// and what a pick hands back to the tab.
#include "screens/TabScreenFixture.h"

#include "AppDelegate.h"
#include "core/utils/LocationKit.h"
#include "map/CityChooseViewController.h"
#include "map/ProvinceChooseViewController.h"
#include "map/SuperCityChooseViewController.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "screens/HomeViewController.h"
#include "screens/LuKuanViewController.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>

using platform::IndexPath;
using platform::UIButton;
using tabtest::fuzhou;

namespace {

// Drives the three city choosers through the road tab's selectCity against the fixture's platform
// server, fake location manager, geocoder and settings store. Each test opens the chooser with
// openChooser and reads its table through rowText and the cell accessors: section 0 is the located
// city, 1 the hot cities and 2 the way into the province list. SetUp puts the shared static
// location state back to Locating and stores Fuzhou as the last area, so every test starts from
// that pick. A pick is judged by what lands in CoreManager, ShareManager, the KEY_LASTAREA entry
// and the next /varlo/list request. The three strings are the first row's texts for locating, a
// failed fix and location services switched off.
const QString kLocating = QStringLiteral("正在定位城市...");
const QString kFailed = QStringLiteral("定位失败,点击重新定位");
const QString kServicesOff = QStringLiteral("定位服务被关闭，请手动开启...");

// Reads a cell's text label. It returns the marker "<no row>" when the table gives no cell or the
// cell has no label, so a missing row fails the comparison with a readable value instead of
// dereferencing null.
QString rowText(platform::UITableView *table, IndexPath ip)
{
    platform::UITableViewCell *cell = table->cellForRowAtIndexPath(ip);
    return cell && cell->hasTextLabel() ? cell->textLabel()->text() : QStringLiteral("<no row>");
}

} // namespace

// Fixture shared by every chooser test: the tab screen fixture plus the road tab that pushes the
// chooser.
class CityChooserTest : public tabtest::TabScreenTest {
protected:
    void SetUp() override
    {
        TabScreenTest::SetUp();
        // The located state is static and outlives each chooser screen, as
        // TheFirstRowFollowsTheLocationState shows. It is reset before every test so no test
        // inherits Located or ServicesOff from another.
        SuperCityChooseViewController::setStatic_localstate(SuperCityChooseViewController::Locating);
        // Fuzhou becomes the stored last area. LeavingWithoutAPickChangesNothing expects to find
        // it unchanged, and the pick tests expect it to be replaced.
        CoreManager::addLastArea(fuzhou());
    }

    // The road tab with the chooser pushed over it and loaded.
    SuperCityChooseViewController *openChooser()
    {
        // The road tab is made and opened only on the first call. Later calls push a new chooser
        // from the same tab, so the navigation stack keeps the tab at its root.
        if (!nav) {
            road = new LuKuanViewController;
            open(road);
        }
        // selectCity pushes the chooser, and settle lets its area requests finish before the top
        // controller is read.
        road->selectCity();
        settle();
        return top<SuperCityChooseViewController>();
    }

    // The located city arrives: a fix, then the geocoder's answer.
    void locate(const QString &city)
    {
        // An ASSERT here ends only this helper, not the calling test, so a missing manager or
        // geocoder shows as a failure and the test goes on.
        ASSERT_TRUE(location.manager());
        // The chooser's row shows the geocoder's city name, not these coordinates.
        location.manager()->fix(26.08, 119.30);
        ASSERT_TRUE(location.geocoder());
        // One placemark with the given city and no error. The city name is matched against the
        // area table, so an unknown city leaves the row at the locating text.
        location.geocoder()->answer({fakes::placemark(city, QStringLiteral("鼓楼区"), QStringLiteral("五四路"))},
                                    std::nullopt);
    }

    // Guarded pointer: if the tab is deleted it reads as null, and openChooser makes a new one.
    QPointer<LuKuanViewController> road;
};

TEST_F(CityChooserTest, AFirstStartFillsTheAreaTableThenListsTheHotCitiesWithTheirBadges)
{
    // Precondition: no areas are stored yet, so opening must fetch /area/all once and store its
    // six areas.
    ASSERT_EQ(CoreManager::countAreas(), 0);
    SuperCityChooseViewController *chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(requests("/area/all").size(), 1);
    EXPECT_EQ(CoreManager::countAreas(), 6);
    // No alert may appear; on failure the recorded alert texts are printed one per line.
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();

    platform::UITableView *table = chooser->tableView;
    // Three sections, with the located-city and more-choices sections holding one row each.
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(2), 1);
    QStringList headers;
    for (int s = 0; s < 3; ++s) {
        QWidget *header = table->headerViewForSection(s);
        ASSERT_TRUE(header);
        // Every header is 30 high and its label is inset 15 from the left, so 15 + 305 gives a
        // label ending at x = 320.
        EXPECT_EQ(header->height(), 30);
        auto *label = header->findChild<QLabel *>();
        headers << label->text();
        EXPECT_EQ(label->geometry(), QRect(15, 0, 305, 30));
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor::fromRgbF(0.33f, 0.5f, 0.23f, 1.0f));
    }
    EXPECT_EQ(headers, (QStringList{"您当前所在城市", "热门城市", "更多选择"}));
    EXPECT_EQ(rowText(table, {2, 0}), QStringLiteral("更多城市"));
    EXPECT_EQ(table->cellForRowAtIndexPath({2, 0})->accessoryType(),
              platform::UITableViewCell::AccessoryDisclosureIndicator);

    // Fuzhou has 9 cameras, Quanzhou 12: the badge changes its picture at ten.
    const QImage below = platform::UIImage::imageNamed(QStringLiteral("icon_top1.png"));
    const QImage above = platform::UIImage::imageNamed(QStringLiteral("icon_top2.png"));
    ASSERT_FALSE(below.isNull());
    // The two pictures must differ, or the below/above check further down could pass with the
    // wrong one.
    ASSERT_NE(below, above);
    struct Row {
        QString name;
        QString count;
        QImage badge;
    } const expected[] = {{"福州市", "9", below}, {"泉州市", "12", above}, {"嘉兴市", "9", below}, {"绍兴市", "9", below}};
    // The default hot-city answer gives four rows, expected in the order of the table above.
    ASSERT_EQ(table->numberOfRowsInSection(1), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        platform::UITableViewCell *cell = table->cellForRowAtIndexPath({1, i});
        ASSERT_TRUE(cell);
        // Hot-city cells use the cityCell2 identifier, while the province list uses cityCell.
        EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("cityCell2"));
        EXPECT_EQ(cell->selectionStyle(), platform::UITableViewCell::SelectionStyleGray);
        EXPECT_EQ(cell->textLabel()->text(), expected[i].name);
        auto *badge = qobject_cast<UIButton *>(cell->accessoryView());
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->size(), QSize(32, 26));
        EXPECT_EQ(badge->text(), expected[i].count);
        // The same picture is set for the normal and highlighted states, so a tap does not change
        // the badge.
        EXPECT_EQ(badge->backgroundImage(UIButton::Normal), expected[i].badge);
        EXPECT_EQ(badge->backgroundImage(UIButton::Highlighted), expected[i].badge);
        EXPECT_TRUE(badge->font().bold());
    }

    // The table is filled now: the next opening asks only for the hot cities.
    chooser->backAction();
    settle();
    ASSERT_TRUE(openChooser());
    // The area fill is not repeated once countAreas is non-zero, but the hot cities are fetched on
    // every opening: two openings give two requests.
    EXPECT_EQ(requests("/area/all").size(), 1);
    EXPECT_EQ(requests("/area/havedatas").size(), 2);
}

// Hot-city items that are no objects give no row (and so no city without a
// code to pick); a count is read as a number and its integer part shown, and
// one that is not a finite number shows no badge.
TEST_F(CityChooserTest, OddHotCityItemsAreSkippedAndCountsAreReadAsNumbers)
{
    // The areas array holds a string, a number, null, an array and a boolean before five objects,
    // and only the objects become rows. Worked through: 9.7 shows 9, "12.9" shows 12, the text
    // count and true hide the badge, and a missing count shows 0.
    platformServer.answer("/area/havedatas",
                          R"({"returnCode":"1","msg":"ok","areas":["福州市",7,null,[],true,)"
                          R"({"areaCode":"350100","areaName":"福州市","parentCode":"350000","count":9.7},)"
                          R"({"areaCode":"350500","areaName":"泉州市","parentCode":"350000","count":"12.9"},)"
                          R"({"areaCode":"330400","areaName":"嘉兴市","parentCode":"330000","count":"很多"},)"
                          R"({"areaCode":"330600","areaName":"绍兴市","parentCode":"330000","count":true},)"
                          R"({"areaCode":"350200","areaName":"厦门市","parentCode":"350000"}]})");
    SuperCityChooseViewController *chooser = openChooser();
    ASSERT_TRUE(chooser);
    platform::UITableView *table = chooser->tableView;
    const struct {
        const char *name;
        const char *badge; // nullptr: no badge
    } expected[] = {{"福州市", "9"}, {"泉州市", "12"}, {"嘉兴市", nullptr}, {"绍兴市", nullptr}, {"厦门市", "0"}};
    // Five objects give five rows, and the five non-object items add none.
    ASSERT_EQ(table->numberOfRowsInSection(1), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        platform::UITableViewCell *cell = table->cellForRowAtIndexPath({1, i});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), QString::fromUtf8(expected[i].name));
        auto *badge = qobject_cast<UIButton *>(cell->accessoryView());
        ASSERT_TRUE(badge);
        // A row without a numeric count keeps its badge button but hides it, so the accessory view
        // is never null.
        EXPECT_EQ(badge->isHidden(), expected[i].badge == nullptr);
        if (expected[i].badge)
            EXPECT_EQ(badge->text(), QString::fromUtf8(expected[i].badge));
    }
    // Every row picks a city with its code.
    chooser->tableView->selectRowAtIndexPath({1, 0});
    settle();
    EXPECT_EQ(CoreManager::queryLastArea()->areaCode, QStringLiteral("350100"));
}

TEST_F(CityChooserTest, PickingAHotCityStoresItAndTheTabLoadsItWhenItShowsAgain)
{
    SuperCityChooseViewController *chooser = openChooser();
    ASSERT_TRUE(chooser);
    // Baseline of camera list loads, so the check below counts only the load the pick causes.
    const int loads = requests("/varlo/list").size();
    // Row 1 of the hot list is Quanzhou, code 350500, parent 350000.
    chooser->tableView->selectRowAtIndexPath({1, 1});
    settle();
    // A pick pops the chooser and returns to the tab that pushed it.
    ASSERT_EQ(nav->topViewController(), road.data()) << "back on the tab that pushed the chooser";

    // Stored in the settings form: no coordinates, no count.
    const std::optional<QVariantMap> stored = platform::UserDefaults::dictionary(QStringLiteral("KEY_LASTAREA"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value("areaCode"), QStringLiteral("350500"));
    EXPECT_EQ(stored->value("areaName"), QStringLiteral("泉州市"));
    EXPECT_EQ(stored->value("parentCode"), QStringLiteral("350000"));
    // Neither the hot list's count nor any coordinates are carried into the stored entry.
    EXPECT_FALSE(stored->contains("count"));
    EXPECT_FALSE(stored->contains("latitiude"));
    // The shared manager's area is set to the same pick as the stored entry.
    EXPECT_EQ(ShareManager::getInstance().areaCode(), QStringLiteral("350500"));
    EXPECT_EQ(ShareManager::getInstance().area()->areaName, QStringLiteral("泉州市"));

    // Exactly one new /varlo/list request follows, for cityCode 350500, and the tab's city button
    // shows the picked name.
    ASSERT_EQ(requests("/varlo/list").size(), loads + 1);
    EXPECT_EQ(requests("/varlo/list").last().value("cityCode"), QStringLiteral("350500"));
    EXPECT_EQ(road->btn_city->text(), QStringLiteral("泉州市"));
}

TEST_F(CityChooserTest, TheLocatedCityIsOfferedAndPicked)
{
    SuperCityChooseViewController *chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), kLocating);
    // Quanzhou is stored first, so the later last-area check shows that the located pick replaced
    // it.
    CoreManager::addLastArea(tabtest::quanzhou());

    locate(QStringLiteral("福州市"));
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), QStringLiteral("福州市"));
    // The state becomes Located once the geocoder's city matches an area.
    EXPECT_EQ(SuperCityChooseViewController::static_localstate(), SuperCityChooseViewController::Located);
    // The located city is stored as the current area, apart from the last area.
    ASSERT_TRUE(CoreManager::queryCurrentArea());
    EXPECT_EQ(CoreManager::queryCurrentArea()->areaCode, QStringLiteral("350100"));

    // The located row is picked like a hot city: the chooser is popped, the area stored and the
    // tab's cameras loaded.
    chooser->tableView->selectRowAtIndexPath({0, 0});
    settle();
    EXPECT_EQ(nav->topViewController(), road.data());
    EXPECT_EQ(CoreManager::queryLastArea()->areaCode, QStringLiteral("350100"));
    EXPECT_EQ(ShareManager::getInstance().areaCode(), QStringLiteral("350100"));
    EXPECT_EQ(requests("/varlo/list").last().value("cityCode"), QStringLiteral("350100"));

    // A city the area table does not know is not offered, and the located
    // city stored before stays.
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    // A new chooser starts at the locating text even though the static state was left at Located.
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), kLocating) << "the located city is looked for anew";
    // This city is not in the area table, so the row stays at locating and the current area keeps
    // Fuzhou's 350100.
    locate(QStringLiteral("厦门市"));
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), kLocating);
    EXPECT_EQ(CoreManager::queryCurrentArea()->areaCode, QStringLiteral("350100"));
    // A tap on a row with no city does not pop the chooser. It makes a new location manager, which
    // managersMade counts.
    const int managers = location.managersMade;
    chooser->tableView->selectRowAtIndexPath({0, 0});
    EXPECT_EQ(nav->topViewController(), chooser) << "nothing to pick: locating again";
    EXPECT_EQ(location.managersMade, managers + 1);
}

TEST_F(CityChooserTest, ALocationAnswerBeforeTheFirstAreaFillWaitsForATap)
{
    road = new LuKuanViewController;
    open(road);
    ASSERT_EQ(CoreManager::countAreas(), 0);
    // The server answers slowly: the answer comes while the area table is empty.
    platformServer.server().setDrip(150, 3);
    platformServer.server().setFault(standin::PlatformServer::Fault::SlowDrip);
    road->selectCity();
    // The chooser is read right after the push, without settle, while its area requests are still
    // pending.
    auto *chooser = top<SuperCityChooseViewController>();
    ASSERT_TRUE(chooser);
    locate(QStringLiteral("福州市"));
    settle();
    platformServer.server().setFault(standin::PlatformServer::Fault::None);
    // After settle the area fill has finished: six areas and four hot cities.
    EXPECT_EQ(CoreManager::countAreas(), 6);
    EXPECT_EQ(chooser->tableView->numberOfRowsInSection(1), 4);
    // The geocoder's city was matched against an empty table and found nothing. It is not matched
    // again when the table fills, so no current area is stored.
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), kLocating) << "no match then, and no second look by itself";
    EXPECT_FALSE(CoreManager::queryCurrentArea().has_value());

    // A tap on the locating row starts a new lookup, and this time the city matches.
    chooser->tableView->selectRowAtIndexPath({0, 0});
    locate(QStringLiteral("福州市"));
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), QStringLiteral("福州市"));
}

TEST_F(CityChooserTest, AFreshHomeTabAsksForACityAndLoadsThePickedOne)
{
    // With no stored city, the home tab pushes the chooser as it opens and asks for no cameras.
    platform::UserDefaults::remove(QStringLiteral("KEY_LASTAREA"));
    // The version check is given a scripted answer so the home tab's check gets a reply.
    platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
    auto *home = new HomeViewController;
    open(home);
    auto *chooser = top<SuperCityChooseViewController>();
    ASSERT_TRUE(chooser) << "no city yet: the chooser comes first";
    EXPECT_TRUE(requests("/varlo/list").isEmpty());
    // Row 2 of the hot list is Jiaxing, code 330400.
    chooser->tableView->selectRowAtIndexPath({1, 2});
    settle();
    EXPECT_EQ(nav->topViewController(), home);
    ASSERT_EQ(requests("/varlo/list").size(), 1);
    EXPECT_EQ(requests("/varlo/list").last().value("cityCode"), QStringLiteral("330400"));
    EXPECT_EQ(home->btn_city->text(), QStringLiteral("嘉兴市"));
}

TEST_F(CityChooserTest, ADamagedStoredCityOpensTheChooserAsOnAFirstStart)
{
    // What a damaged entry reads as: an area with a name and no code.
    platform::UserDefaults::setDictionary(QStringLiteral("KEY_LASTAREA"),
                                          {{QStringLiteral("areaName"), QString()}, {QStringLiteral("areaType"), QString()}});
    platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
    auto *home = new HomeViewController;
    open(home);
    auto *chooser = top<SuperCityChooseViewController>();
    ASSERT_TRUE(chooser) << "no city known: the chooser comes first";
    // The entry has no areaCode, so it takes the same path as the empty settings case above.
    EXPECT_TRUE(requests("/varlo/list").isEmpty()) << "nothing is asked for a city without a code";
    chooser->tableView->selectRowAtIndexPath({1, 2});
    settle();
    ASSERT_EQ(requests("/varlo/list").size(), 1);
    EXPECT_EQ(requests("/varlo/list").last().value("cityCode"), QStringLiteral("330400"));
    EXPECT_EQ(home->btn_city->text(), QStringLiteral("嘉兴市"));
}

TEST_F(CityChooserTest, ProvinceThenCityReturnsStraightToTheTab)
{
    SuperCityChooseViewController *chooser = openChooser();
    ASSERT_TRUE(chooser);
    // The single row of section 2 opens the province list.
    chooser->tableView->selectRowAtIndexPath({2, 0});
    settle();
    auto *provinces = top<ProvinceChooseViewController>();
    ASSERT_TRUE(provinces);
    // Two provinces are shown, with no section header.
    ASSERT_EQ(provinces->tableView->numberOfRowsInSection(0), 2);
    EXPECT_EQ(provinces->tableView->headerViewForSection(0), nullptr);
    // Pushing the province list stops the chooser's pending fix.
    EXPECT_EQ(chooser->locationKit()->isAwaitingFix(), false) << "locating stops under the province list";
    platform::UITableViewCell *fujian = provinces->tableView->cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(fujian->reuseIdentifier(), QStringLiteral("cityCell"));
    EXPECT_EQ(fujian->textLabel()->text(), QStringLiteral("福建省"));
    // The province's badge shows its count from the server, 21.
    EXPECT_EQ(qobject_cast<UIButton *>(fujian->accessoryView())->text(), QStringLiteral("21"));

    provinces->tableView->selectRowAtIndexPath({0, 0});
    settle();
    auto *cities = top<CityChooseViewController>();
    ASSERT_TRUE(cities);
    // The city list gets the province's code as parentCode and sends it as provinceCode in
    // /area/citys.
    EXPECT_EQ(cities->parentCode, QStringLiteral("350000"));
    EXPECT_EQ(requests("/area/citys").last().value("provinceCode"), QStringLiteral("350000"));
    ASSERT_EQ(cities->tableView->numberOfRowsInSection(0), 2);
    EXPECT_EQ(cities->tableView->cellForRowAtIndexPath({0, 1})->textLabel()->text(), QStringLiteral("泉州市"));

    const int loads = requests("/varlo/list").size();
    cities->tableView->selectRowAtIndexPath({0, 1});
    settle();
    // A city pick pops the city list, the province list and the chooser together, leaving only the
    // tab.
    EXPECT_EQ(nav->viewControllers(), QList<platform::ViewController *>{road.data()});
    EXPECT_EQ(CoreManager::queryLastArea()->areaCode, QStringLiteral("350500"));
    EXPECT_EQ(ShareManager::getInstance().areaCode(), QStringLiteral("350500"));
    ASSERT_EQ(requests("/varlo/list").size(), loads + 1);
    EXPECT_EQ(requests("/varlo/list").last().value("cityCode"), QStringLiteral("350500"));

    // A city list without a province loads nothing.
    const int asked = requests("/area/citys").size();
    // Without a parentCode, the city list sends no request and shows no rows.
    nav->pushViewController(new CityChooseViewController, false);
    settle();
    EXPECT_EQ(requests("/area/citys").size(), asked);
    EXPECT_EQ(top<CityChooseViewController>()->tableView->numberOfRowsInSection(0), 0);
}

TEST_F(CityChooserTest, TheFirstRowFollowsTheLocationState)
{
    // Locating, then a failure shown once.
    SuperCityChooseViewController *chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), kLocating);
    // fail(0) reports a location error. The row shows the failure text while the static state
    // stays Locating.
    location.manager()->fail(0);
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), kFailed);
    EXPECT_EQ(SuperCityChooseViewController::static_localstate(), SuperCityChooseViewController::Locating);
    // The failure text is shown only once: a reload goes back to the locating text, because the
    // state itself never left Locating.
    chooser->reloadTableView();
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), kLocating);
    chooser->backAction();
    settle();

    // Services off: shown, and shown again at once on the next opening.
    location.enabled = false;
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), kServicesOff);
    chooser->backAction();
    settle();
    // Services are back on, yet the next chooser still shows the services-off text, because the
    // stored state is read rather than the service.
    location.enabled = true;
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), kServicesOff) << "the state outlives the screen";

    // A tap switches to locating and asks again; the answer names the city.
    const int managers = location.managersMade;
    // A tap on the first row in a non-located state switches to locating and makes a new location
    // manager.
    chooser->tableView->selectRowAtIndexPath({0, 0});
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), kLocating);
    EXPECT_EQ(location.managersMade, managers + 1);
    locate(QStringLiteral("福州市"));
    EXPECT_EQ(rowText(chooser->tableView, {0, 0}), QStringLiteral("福州市"));

    // The chooser that goes away stops its request and hears nothing more.
    chooser->tableView->selectRowAtIndexPath({0, 0});
    chooser->tableView->selectRowAtIndexPath({0, 0});
    ASSERT_EQ(nav->topViewController(), road.data());
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    // The kit is held through a shared pointer so it can be checked after the chooser is deleted.
    // It is awaiting the fix this opening asked for.
    const std::shared_ptr<LocationKit> kit = chooser->locationKit();
    ASSERT_TRUE(kit && kit->isAwaitingFix());
    QPointer<SuperCityChooseViewController> gone(chooser);
    chooser->backAction();
    // backAction stops the pending fix at once, before the pop has finished.
    EXPECT_FALSE(kit->isAwaitingFix());
    settle();
    // Deferred deletes are run so the chooser is destroyed. Afterwards the kit has no delegate, so
    // a late fix reaches no deleted chooser.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(kit->delegate(), nullptr);
}

TEST_F(CityChooserTest, AServerFailureShowsTheAlertAndKeepsTheChooserOpen)
{
    // An empty body for /area/all makes the area fill fail.
    platformServer.answer("/area/all", std::string());
    SuperCityChooseViewController *chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(shown, QStringList{"|远程服务器交互失败，请稍候重试|确定"});
    // The located and more-choices rows stay, and the hot cities get no rows.
    EXPECT_EQ(chooser->tableView->numberOfRowsInSection(0), 1) << "the located city's row is there all the same";
    EXPECT_EQ(chooser->tableView->numberOfRowsInSection(2), 1);
    EXPECT_EQ(chooser->tableView->numberOfRowsInSection(1), 0);
    // The controller keeps no error once the alert has been shown.
    EXPECT_FALSE(chooser->error.has_value());
    EXPECT_EQ(CoreManager::countAreas(), 0);

    // Leaving and coming again retries; a refusal of the hot cities is told too.
    platformServer.answer("/area/all", std::nullopt);
    // The hot-city request is refused with a message, and that message becomes the alert text.
    platformServer.answer("/area/havedatas", ScriptedPlatform::refusal(QStringLiteral("热门城市维护中")));
    chooser->backAction();
    settle();
    shown.clear();
    chooser = openChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(shown, QStringList{"|热门城市维护中|确定"});
    EXPECT_EQ(CoreManager::countAreas(), 6);
    EXPECT_EQ(chooser->tableView->numberOfRowsInSection(1), 0);

    // The province list keeps its screen open too.
    shown.clear();
    // A refused province list raises an alert, but its screen stays on top with no rows.
    platformServer.answer("/area/provinces", ScriptedPlatform::refusal(QStringLiteral("省份列表维护中")));
    chooser->tableView->selectRowAtIndexPath({2, 0});
    settle();
    EXPECT_EQ(shown, QStringList{"|省份列表维护中|确定"});
    ASSERT_TRUE(top<ProvinceChooseViewController>());
    EXPECT_EQ(top<ProvinceChooseViewController>()->tableView->numberOfRowsInSection(0), 0);
}

TEST_F(CityChooserTest, LeavingWithoutAPickChangesNothing)
{
    SuperCityChooseViewController *chooser = openChooser();
    ASSERT_TRUE(chooser);
    // The province list is pushed so Escape can be checked at two depths.
    chooser->tableView->selectRowAtIndexPath({2, 0});
    settle();
    // Escape leaves a chooser like its back button.
    for (int depth : {2, 1}) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(nav->topViewController()->view(), &escape);
        settle();
        EXPECT_EQ(nav->viewControllers().size(), depth);
    }
    EXPECT_EQ(nav->topViewController(), road.data());
    // The last area stays Fuzhou, and the shared area code is either unset or still 350100.
    EXPECT_EQ(CoreManager::queryLastArea()->areaCode, QStringLiteral("350100"));
    EXPECT_FALSE(ShareManager::getInstance().areaCode().has_value()
                 && *ShareManager::getInstance().areaCode() != QStringLiteral("350100"));
}

// The whole client: the choosers hide the tab bar while they are shown.
// Pictures of the three lists go to the build's screenshots folder.
TEST_F(CityChooserTest, TheChoosersHideTheTabBarAndRenderTheirLists)
{
    platformServer.answer("/version/check", ScriptedPlatform::version("9", "0"));
    AppDelegate delegate;
    delegate.application();
    // The fixture's window is released once the delegate has built the application.
    window.reset();
    // Tab 1 holds the road tab inside its navigation controller, and selecting its item shows it.
    auto *tab = qobject_cast<platform::NavigationController *>(delegate.tabView()->tabViewControllers().at(1));
    ASSERT_TRUE(tab);
    delegate.tabView()->selectedItem(delegate.tabView()->tabItemsArray().at(1));
    road = qobject_cast<LuKuanViewController *>(tab->topViewController());
    ASSERT_TRUE(road);
    // Waits until no progress HUD task runs and none is left in the window, then handles pending
    // events, so screens and the tab bar have settled before checks and screenshots.
    auto calm = [&] {
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return platform::ProgressHUD::runningTasks() == 0
                   && delegate.window()->findChildren<platform::ProgressHUD *>().isEmpty();
        }));
        QCoreApplication::processEvents();
    };
    calm();
    QWidget *bar = delegate.tabView()->tabBarHolder();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());

    road->selectCity();
    calm();
    auto *chooser = qobject_cast<SuperCityChooseViewController *>(tab->topViewController());
    ASSERT_TRUE(chooser);
    EXPECT_FALSE(bar->isVisible());
    locate(QStringLiteral("福州市"));
    // The screenshots folder is created before the first save.
    QDir().mkpath(KELVORA_SCREENSHOT_DIR);
    EXPECT_TRUE(platform::saveScreenshot(delegate.window(), KELVORA_SCREENSHOT_DIR "/city_chooser.png"));

    chooser->tableView->selectRowAtIndexPath({2, 0});
    calm();
    auto *provinces = qobject_cast<ProvinceChooseViewController *>(tab->topViewController());
    ASSERT_TRUE(provinces);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(platform::saveScreenshot(delegate.window(), KELVORA_SCREENSHOT_DIR "/city_chooser_provinces.png"));
    // Province row 1 is picked here, so the city list belongs to the second province, whose first
    // city is Jiaxing, 330400.
    provinces->tableView->selectRowAtIndexPath({0, 1});
    calm();
    auto *cities = qobject_cast<CityChooseViewController *>(tab->topViewController());
    ASSERT_TRUE(cities);
    EXPECT_TRUE(platform::saveScreenshot(delegate.window(), KELVORA_SCREENSHOT_DIR "/city_chooser_cities.png"));
    cities->tableView->selectRowAtIndexPath({0, 0});
    calm();
    EXPECT_EQ(tab->topViewController(), road.data());
    // The tab bar shows again once the tab is back on top.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(CoreManager::queryLastArea()->areaCode, QStringLiteral("330400"));
}
