// The map screen through its real view: where it centres, which cameras get
// pins, pins opening the player, the traffic overlay's hand-over, closing and
// memory warnings. Writes screenshots of the pins over the base map, an open
// callout and the traffic overlay at level 13.
#include "MapScreenFixture.h"

#include "location/FakeLocation.h"

#include "map/POI.h"
#include "map/POIButton.h"
#include "map/traffic/QRVTmcImageOverlay.h"
#include "platform/mapkit/AnnotationView.h"
#include "player/MVLCMovieViewController.h"
#include "traffic/TrafficRoads.h"

#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QTest>
#include <cmath>

using namespace maptest;
using testsupport::waitUntil;

namespace {

// Positions come from nowhere here (the walk has its own suite): a map that
// asks for one gets no answer, and the system's positioning is never woken.
fakes::FakeLocationWorld noPositions;

void expectNear(const platform::GeoCoordinate &actual, double latitude, double longitude)
{
    EXPECT_NEAR(actual.latitude, latitude, 1e-6);
    EXPECT_NEAR(actual.longitude, longitude, 1e-6);
}

QStringList pinTitles(platform::MapView *map)
{
    QStringList titles;
    for (const auto &a : map->annotations())
        titles << a->title();
    return titles;
}

} // namespace

TEST_F(MapScreenTest, CentresOnTheChosenAreaElseTheFirstCameraWithAUsablePosition)
{
    const QList<Varlo> cameras = {
        cameraAt(QStringLiteral("no longitude"), QStringLiteral("26.1"), QString()),
        cameraAt(QStringLiteral("junk"), QStringLiteral("north"), QStringLiteral("119.3")),
        cameraAt(QStringLiteral("first good"), QStringLiteral("26.05"), QStringLiteral("119.28")),
        cameraAt(QStringLiteral("second good"), QStringLiteral("26.09"), QStringLiteral("119.31")),
    };
    struct Case {
        const char *what;
        std::optional<std::pair<QString, QString>> area;
        double latitude;
        double longitude;
    } cases[] = {
        {"area with coordinates", std::pair{QStringLiteral("26.0745"), QStringLiteral("119.2965")}, 26.0745, 119.2965},
        {"area without coordinates", std::nullopt, 26.05, 119.28},
        {"area with junk coordinates", std::pair{QStringLiteral("NaN"), QStringLiteral("119.2965")}, 26.05, 119.28},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chooseFuzhou(c.area);
        MyMapViewController *map = open(cameras);
        ASSERT_TRUE(map->isViewLoaded());
        expectNear(mapView()->centerCoordinate(), c.latitude, c.longitude);
        // A centre was found: no position is asked for.
        EXPECT_FALSE(mapView()->showsUserLocation());
        EXPECT_EQ(map->locationManager(), nullptr);
        EXPECT_EQ(mapView()->geometry(), QRect(0, 47, 320, 433));
        ASSERT_TRUE(close());
    }
}

TEST_F(MapScreenTest, PinsOnlyCamerasWithAFiniteInRangePosition)
{
    const QList<Varlo> cameras = {
        cameraAt(QStringLiteral("good A"), QStringLiteral("26.08"), QStringLiteral("119.30")),
        cameraAt(QStringLiteral("text"), QStringLiteral("abc"), QStringLiteral("119.30")),
        cameraAt(QStringLiteral("nan"), QStringLiteral("NaN"), QStringLiteral("119.30")),
        cameraAt(QStringLiteral("infinite"), QStringLiteral("26.08"), QStringLiteral("inf")),
        cameraAt(QStringLiteral("latitude 200"), QStringLiteral("200"), QStringLiteral("119.30")),
        cameraAt(QStringLiteral("longitude 200"), QStringLiteral("26.08"), QStringLiteral("200")),
        cameraAt(QStringLiteral("empty longitude"), QStringLiteral("26.08"), QString()),
        cameraAt(QStringLiteral("unset latitude"), std::nullopt, QStringLiteral("119.30")),
        cameraAt(QStringLiteral("good B"), QStringLiteral(" -33.86 "), QStringLiteral("151.2")),
    };
    open(cameras);
    EXPECT_EQ(pinTitles(mapView()), (QStringList{QStringLiteral("good A"), QStringLiteral("good B")}));
    const auto poi = std::dynamic_pointer_cast<POI>(mapView()->annotations().last());
    ASSERT_TRUE(poi);
    EXPECT_NEAR(poi->coordinate().latitude, -33.86, 1e-9);
    ASSERT_TRUE(poi->varlo());
    EXPECT_EQ(poi->varlo()->puName, QStringLiteral("good B"));
}

TEST_F(MapScreenTest, NoListOrAnEmptyListPinsNothing)
{
    for (const auto &list : {std::optional<QList<Varlo>>(), std::optional<QList<Varlo>>(QList<Varlo>{})}) {
        open(list);
        EXPECT_TRUE(mapView()->annotations().isEmpty());
        ASSERT_TRUE(close());
    }
}

// Shows the pin's callout and answers with the player the tap presented.
class PinTaps : public MapScreenTest {
protected:
    platform::AnnotationView *pinOf(const Varlo &varlo)
    {
        for (const auto &a : mapView()->annotations()) {
            auto poi = std::dynamic_pointer_cast<POI>(a);
            if (poi && poi->varlo() && poi->varlo()->varloId == varlo.varloId)
                return mapView()->viewForAnnotation(a.get());
        }
        return nullptr;
    }

    // The player presented over the map, once its play address came back.
    MVLCMovieViewController *presentedPlayer()
    {
        auto *player = qobject_cast<MVLCMovieViewController *>(screen->presentedViewController());
        if (!player)
            return nullptr;
        platform::ProgressHUD::waitForTasks(testsupport::kWaitLimitMs);
        waitUntil([&] { return !player->playedUrl().isEmpty(); });
        if (player->playedUrl().isEmpty())
            ADD_FAILURE() << "state: "
                          << player->view()->findChild<QLabel *>(QStringLiteral("stateLable"))->text().toStdString();
        return player;
    }

    void closePlayer(MVLCMovieViewController *player)
    {
        player->dismiss(nullptr);
        ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() == nullptr; }));
    }

    // The camera's own play address: the server names the camera at its end.
    static bool playsCamera(const MVLCMovieViewController &player, const Varlo &varlo)
    {
        return player.playedUrl().path().endsWith(QLatin1Char('/') + *varlo.varloId);
    }
};

TEST_F(PinTaps, AReusedPinViewOpensItsOwnCameraByButtonAndByBubble)
{
    // Seven kilometres apart: at level 15 only one is on screen at a time.
    const Varlo nearby = sampleCamera(0);
    const Varlo faraway = sampleCamera(5);
    open(QList<Varlo>{nearby, faraway});
    mapView()->setZoomLevel(15);
    platform::AnnotationView *first = pinOf(nearby);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pinOf(faraway), nullptr);
    EXPECT_EQ(first->reuseIdentifier(), MyMapViewController::kAnnotationIdentifier);
    EXPECT_EQ(first->image().size(), QSize(28, 38));

    mapView()->setCenterCoordinate(*POI::coordinateOf(faraway.latitude, faraway.longitude));
    ASSERT_EQ(pinOf(faraway), first) << "the view went back to the queue and was taken again";
    EXPECT_EQ(pinOf(nearby), nullptr);

    // The callout button of the reused view plays the faraway camera.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    QWidget *callout = mapView()->calloutView();
    ASSERT_NE(callout, nullptr);
    auto *button = callout->findChild<POIButton *>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    MVLCMovieViewController *player = presentedPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->varlo());
    EXPECT_EQ(player->varlo()->varloId, faraway.varloId);
    EXPECT_TRUE(playsCamera(*player, faraway)) << player->playedUrl().toString().toStdString();
    closePlayer(player);

    // Back at the first camera, a tap on the bubble plays that one.
    mapView()->setCenterCoordinate(*POI::coordinateOf(nearby.latitude, nearby.longitude));
    ASSERT_EQ(pinOf(nearby), first);
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    callout = mapView()->calloutView();
    ASSERT_NE(callout, nullptr);
    QTest::mouseClick(callout, Qt::LeftButton, {}, QPoint(12, 12));
    player = presentedPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->varlo()->varloId, nearby.varloId);
    EXPECT_TRUE(playsCamera(*player, nearby)) << player->playedUrl().toString().toStdString();
    closePlayer(player);

    // Anything else that might call in opens nothing.
    screen->poiBtnClicked(mapView());
    screen->poiBtnClicked(nullptr);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(PinTaps, ScreenshotsOfPinsOverTheBaseMapAndAnOpenCallout)
{
    QList<Varlo> fuzhou;
    for (int i = 0; i < 9; ++i)
        fuzhou << sampleCamera(i);
    open(fuzhou);
    mapView()->setCenterCoordinate({26.075, 119.31});
    ASSERT_TRUE(waitForBaseMap());
    // The demo's base map is no plain ground: water, parks and roads show.
    const QImage map = platform::renderWidget(mapView());
    int water = 0, road = 0;
    for (int y = 0; y < map.height(); y += 2)
        for (int x = 0; x < map.width(); x += 2) {
            const QColor c = map.pixelColor(x, y);
            water += c == QColor(0xAA, 0xD3, 0xDF);
            road += c == QColor(Qt::white);
        }
    EXPECT_GT(water, 50);
    EXPECT_GT(road, 50);
    EXPECT_GE(mapView()->findChildren<platform::AnnotationView *>().size(), 5);
    EXPECT_TRUE(platform::saveScreenshot(window.get(), screenshotPath(QStringLiteral("map_pins.png"))));

    platform::AnnotationView *pin = pinOf(sampleCamera(0));
    ASSERT_NE(pin, nullptr);
    QTest::mouseClick(pin, Qt::LeftButton, {}, pin->rect().center());
    ASSERT_NE(mapView()->calloutView(), nullptr);
    EXPECT_TRUE(platform::saveScreenshot(window.get(), screenshotPath(QStringLiteral("map_callout.png"))));
}

// The map goes down to the window's bottom edge: its last rows on screen are
// the map's own, not the screen's light ground.
TEST_F(MapScreenTest, TheMapReachesTheWindowsBottomEdge)
{
    open(QList<Varlo>{sampleCamera(0)});
    ASSERT_TRUE(waitForBaseMap());
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage map = mapView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.height(), 480);
    const QPoint mapOrigin = mapView()->mapTo(window.get(), QPoint(0, 0));
    const QRgb ground = qRgb(0xee, 0xf2, 0xf7);
    int groundPixels = 0;
    int differing = 0;
    for (int y = 460; y < 480; ++y)
        for (int x = 0; x < 320; x += 4) {
            const QPoint inMap = QPoint(x, y) - mapOrigin;
            groundPixels += shot.pixel(x, y) == ground;
            differing += !map.rect().contains(inMap) || shot.pixel(x, y) != map.pixel(inMap);
        }
    EXPECT_EQ(differing, 0) << "the bottom rows are the map's";
    EXPECT_EQ(groundPixels, 0);
    EXPECT_TRUE(shot.save(screenshotPath(QStringLiteral("map_bottom_edge.png"))));
}

TEST_F(MapScreenTest, TrafficServiceFromLevelTenOnThenOnlyRefreshed)
{
    open(QList<Varlo>{sampleCamera(0)});
    // Opened at level 12: the first region change made the service for the chosen city.
    QRVTmcServiceController *service = screen->qrvServiceController();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->citycode(), 350100);
    ASSERT_TRUE(waitForTraffic());
    EXPECT_FALSE(mapView()->overlays().isEmpty());

    // A memory warning lets the service go; its tiles leave the map with it.
    screen->didReceiveMemoryWarning();
    EXPECT_EQ(screen->qrvServiceController(), nullptr);
    EXPECT_TRUE(mapView()->overlays().isEmpty());

    mapView()->setZoomLevel(9);
    EXPECT_EQ(screen->qrvServiceController(), nullptr) << "level 9 shows no traffic";
    mapView()->setCenterCoordinate({26.09, 119.30});
    EXPECT_EQ(screen->qrvServiceController(), nullptr);
    mapView()->setZoomLevel(10);
    service = screen->qrvServiceController();
    ASSERT_NE(service, nullptr) << "level 10 does";
    for (int level : {11, 13, 9, 12}) {
        mapView()->setZoomLevel(level);
        mapView()->setCenterCoordinate({26.08, 119.29 + level * 0.001});
        EXPECT_EQ(screen->qrvServiceController(), service) << "level " << level;
    }
    EXPECT_EQ(service->zoomLevel(), 12);
}

TEST_F(MapScreenTest, TrafficOverlayAtLevel13Screenshot)
{
    // A time slot with a jam on the east-west avenue through the centre (the
    // city's road 6) and slow traffic on the north-south one (road 7).
    qint64 slot = 0;
    while (standin::traffic::roadLevel(6, slot) != QLatin1String("A")
           || standin::traffic::roadLevel(7, slot) != QLatin1String("B"))
        ++slot;
    traffic.setClock([slot] { return slot * 60; });
    QList<Varlo> fuzhou;
    for (int i = 0; i < 9; ++i)
        fuzhou << sampleCamera(i);
    open(fuzhou);
    mapView()->setZoomLevel(13);
    mapView()->setCenterCoordinate({26.08, 119.30});
    ASSERT_TRUE(waitForTraffic());
    ASSERT_TRUE(waitForBaseMap());
    const auto service = screen->qrvServiceController();
    EXPECT_EQ(mapView()->overlays().size(), service->publishedTiles().size());
    // Jammed and slow roads in their colours, away from the (orange) pins.
    QRegion pins;
    for (auto *pin : mapView()->findChildren<platform::AnnotationView *>())
        if (pin->isVisible())
            pins += pin->geometry().adjusted(-2, -2, 2, 2);
    const QImage shot = platform::renderWidget(mapView());
    int jammed = 0, slow = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (pins.contains(QPoint(x, y)))
                continue;
            const QColor c = shot.pixelColor(x, y);
            jammed += c.red() > 200 && c.green() < 90 && c.blue() < 90;
            slow += c.red() > 200 && c.green() > 160 && c.blue() < 90;
        }
    EXPECT_GT(jammed, 50);
    EXPECT_GT(slow, 50);
    EXPECT_TRUE(platform::saveScreenshot(window.get(), screenshotPath(QStringLiteral("map_traffic_z13.png"))));
}

TEST_F(MapScreenTest, RemovingAnOverlayTakesTheTileWithExactlyThatKey)
{
    open(QList<Varlo>{sampleCamera(0)});
    screen->didReceiveMemoryWarning();  // no service adds or takes tiles meanwhile
    const QString folder = documents.filePath(QStringLiteral("QorvTmcImage/"));
    auto tile = [&](const QString &key) {
        return QRVTmcImageOverlay::initCoordinateWithmin({26.0, 119.2}, {26.1, 119.3}, {26.05, 119.25},
                                                         folder + key + QStringLiteral("image.png"));
    };
    const QString key = QRVTmcServiceController::tileKey(6826, 3452, 13);
    const QString other = QRVTmcServiceController::tileKey(16826, 3452, 13);
    screen->qrvtmcServiceReturnImageOverlay(tile(other));
    screen->qrvtmcServiceReturnImageOverlay(tile(key));
    ASSERT_EQ(mapView()->overlays().size(), 2);

    // Parts of a path are no key: the suffix of the other tile's name, the
    // folder, nothing at all.
    for (const QString &notAKey : {key.mid(1), folder, QString(), QStringLiteral("image.png")})
        screen->qrvtmcServiceRemoveImageOverlayWithName(notAKey);
    ASSERT_EQ(mapView()->overlays().size(), 2);

    screen->qrvtmcServiceRemoveImageOverlayWithName(key);
    ASSERT_EQ(mapView()->overlays().size(), 1);
    const auto kept = std::dynamic_pointer_cast<QRVTmcImageOverlay>(mapView()->overlays().first());
    EXPECT_TRUE(kept->imagePath().contains(other));
}

TEST_F(MapScreenTest, NoTrafficAnswerReachesAClosedMap)
{
    open(QList<Varlo>{sampleCamera(0)});
    QRVTmcServiceController *service = screen->qrvServiceController();
    ASSERT_NE(service, nullptr);
    // A status download under way when the user closes the map.
    clock->advance(1.0);
    ASSERT_TRUE(service->isDownloading());
    QPointer<platform::MapView> map = mapView();
    screen->backAction();
    EXPECT_EQ(service->delegate(), nullptr);
    EXPECT_FALSE(map->showsUserLocation());
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull() && map.isNull();
    }));
    auto asked = [&] {
        return traffic.requests(standin::TrafficServer::Port::Status).size()
            + traffic.requests(standin::TrafficServer::Port::Tiles).size();
    };
    const auto before = asked();
    clock->advance(30.0);
    QTest::qWait(200);
    EXPECT_EQ(asked(), before);
}
