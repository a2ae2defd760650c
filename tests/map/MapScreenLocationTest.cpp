// The map screen when nothing gives it a centre: the user's position, from the
// replayed walk along a street of Fuzhou. Its own process, because only the
// first user-location update of a process zooms in.
#include "MapScreenFixture.h"

#include "location/FakeLocation.h"

#include <QTest>

using namespace maptest;
using testsupport::waitUntil;

namespace {

// The first fix of the walk: 26°05.2800' N, 119°18.2100' E.
constexpr double kWalkLatitude = 26.0 + 5.28 / 60.0;
constexpr double kWalkLongitude = 119.0 + 18.21 / 60.0;

} // namespace

TEST_F(MapScreenTest, FollowsTheWalkAndZoomsInOnlyOnTheProcessFirstUpdate)
{
    testsupport::ScopedEnv walk("KELVORA_NMEA_LOG",
                                QStringLiteral(KELVORA_RESOURCES_DIR "/location/fuzhou-wusi-road.nmea"));
    // No list, an area without coordinates, no fix known yet: latitude 0, longitude 0.
    MyMapViewController *map = open(std::nullopt);
    EXPECT_TRUE(mapView()->showsUserLocation());
    ASSERT_NE(map->locationManager(), nullptr);
    EXPECT_NEAR(mapView()->centerCoordinate().latitude, 0.0, 1e-9);
    EXPECT_NEAR(mapView()->centerCoordinate().longitude, 0.0, 1e-9);
    EXPECT_EQ(mapView()->zoomLevel(), 12);

    // The first update centres on it at level 13; the screen's own manager
    // stops at its first answer.
    ASSERT_TRUE(waitUntil([&] { return mapView()->zoomLevel() == 13; }));
    EXPECT_NEAR(map->firstCoor().latitude, kWalkLatitude, 1e-4);
    EXPECT_NEAR(map->firstCoor().longitude, kWalkLongitude, 1e-4);
    EXPECT_NEAR(mapView()->centerCoordinate().latitude, kWalkLatitude, 1e-4);
    EXPECT_NEAR(mapView()->centerCoordinate().longitude, kWalkLongitude, 1e-4);
    ASSERT_TRUE(waitUntil([&] { return map->locationManager() == nullptr; }));
    EXPECT_TRUE(waitForBaseMap());
    EXPECT_TRUE(platform::saveScreenshot(window.get(), screenshotPath(QStringLiteral("map_user_location.png"))));
    ASSERT_TRUE(close());

    // Opened again: the last known position is the centre, and the updates
    // that follow leave the level as it is.
    map = open(QList<Varlo>{});
    EXPECT_NEAR(mapView()->centerCoordinate().latitude, kWalkLatitude, 1e-2);
    EXPECT_NEAR(mapView()->centerCoordinate().longitude, kWalkLongitude, 1e-2);
    ASSERT_TRUE(waitUntil([&] { return mapView()->viewForAnnotation(mapView()->userLocation()) != nullptr; }));
    QTest::qWait(300);
    EXPECT_EQ(mapView()->zoomLevel(), 12);
}

TEST_F(MapScreenTest, ItsLocationManagerStopsWhenTheMapClosesBeforeAnyAnswer)
{
    fakes::FakeLocationWorld world;
    const Varlo junk = cameraAt(QStringLiteral("junk"), QStringLiteral("x"), QStringLiteral("y"));
    MyMapViewController *map = open(QList<Varlo>{junk});
    ASSERT_NE(map->locationManager(), nullptr);
    // Two managers run: the screen's own and the map's for the user's dot.
    ASSERT_EQ(world.managers.size(), 2);
    for (auto *manager : world.managers)
        EXPECT_TRUE(manager->running);
    // Closing stops both at once, not only when the screen is gone at last.
    screen->backAction();
    EXPECT_EQ(screen->locationManager(), nullptr);
    for (auto *manager : world.managers)
        EXPECT_FALSE(manager->running);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull() && world.managers.isEmpty();
    }));
}
