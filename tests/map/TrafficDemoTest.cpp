// The traffic overlay over Fuzhou (350100) as the map screen will show it:
// a map view whose region changes feed the traffic service, and whose
// overlays are the service's tiles. Writes one screenshot per level, 12 to 16.
#include "map/traffic/QRVTmcImageOverlay.h"
#include "map/traffic/QRVTmcImageOverlayView.h"
#include "map/traffic/QRVTmcServiceController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mapkit/MapView.h"
#include "platform/mapkit/MapViewDelegate.h"
#include "platform/uikit/Screenshot.h"
#include "traffic/TrafficRoads.h"
#include "traffic/TrafficServer.h"

#include "VirtualClock.h"
#include "support/TempDocuments.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The hand-over the map screen does between the map and the traffic service.
class TrafficMap : public platform::MapViewDelegate, public QRVTmcServiceControllerDelegate {
public:
    explicit TrafficMap(std::shared_ptr<TmcClock> clock) : clock_(std::move(clock))
    {
        map.setDelegate(this);
    }
    ~TrafficMap() override
    {
        if (service)
            service->setDelegate(nullptr);
        map.setDelegate(nullptr);
    }

    void regionWillChange(platform::MapView *view, bool) override
    {
        if (service)
            service->mapViewWillChange(view);
    }
    void regionDidChange(platform::MapView *view, bool) override
    {
        if (view->zoomLevel() <= 9)
            return;
        if (!service) {
            service = QRVTmcServiceController::initWithcityCode(350100, true, clock_);
            service->setDelegate(this);
        }
        service->freshScreenCoordinateRangeWithmapView(view);
    }
    std::unique_ptr<platform::OverlayView> viewForOverlay(platform::MapView *,
                                                          const std::shared_ptr<platform::Overlay> &o) override
    {
        auto tile = std::dynamic_pointer_cast<QRVTmcImageOverlay>(o);
        return tile ? QRVTmcImageOverlayView::initWithOverlay(tile) : nullptr;
    }
    void qrvtmcServiceReturnImageOverlay(const std::shared_ptr<QRVTmcImageOverlay> &overlay) override
    {
        map.addOverlay(overlay);
    }
    void qrvtmcServiceRemoveImageOverlayWithName(const QString &key) override
    {
        for (const auto &o : map.overlays()) {
            auto tile = std::dynamic_pointer_cast<QRVTmcImageOverlay>(o);
            if (tile && tile->imagePath().contains(key)) {
                map.removeOverlay(o);
                return;
            }
        }
    }

    platform::MapView map{QRect(0, 0, 480, 600)};
    std::unique_ptr<QRVTmcServiceController> service;

private:
    std::shared_ptr<TmcClock> clock_;
};

class TrafficDemo : public testsupport::DocumentsTest {};

TEST_F(TrafficDemo, OverlayOverFuzhouAtLevels12To16)
{
    standin::TrafficServer server;
    ASSERT_TRUE(server.start(0, 0));
    // A time slot with both jams and slow roads near the centre, for a telling picture.
    qint64 slot = 0;
    while (standin::traffic::statusText(350100, slot).count(",A\r\n") < 4
           || standin::traffic::statusText(350100, slot).count(",B\r\n") < 3)
        ++slot;
    server.setClock([slot] { return slot * 60; });
    platform::UserDefaults::setInteger(QRVTmcServiceController::kStatusPortSettingKey, server.statusPort());
    platform::UserDefaults::setInteger(QRVTmcServiceController::kTilePortSettingKey, server.tilePort());
    auto clock = std::make_shared<VirtualClock>();
    TrafficMap screen(clock);
    screen.map.show();
    screen.map.setCenterCoordinate({26.08, 119.30});
    QDir().mkpath(KELVORA_SCREENSHOT_DIR);

    for (int level = 12; level <= 16; ++level) {
        screen.map.setZoomLevel(level);
        ASSERT_TRUE(screen.service);
        auto &service = *screen.service;
        clock->advance(1.0);
        ASSERT_TRUE(testsupport::waitUntil([&] { return service.didDownloadTmc() == 0 && !service.isDownloading(); }));
        clock->advance(0.2);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !service.wantedTiles().isEmpty() && service.publishedTiles().size() == service.wantedTiles().size(); }));
        EXPECT_EQ(screen.map.overlays().size(), service.wantedTiles().size()) << "level " << level;

        const QImage shot = platform::renderWidget(&screen.map);
        int red = 0, amber = 0, green = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 90)
                    ++red;
                else if (c.red() > 200 && c.green() > 160 && c.blue() < 90)
                    ++amber;
                else if (c.green() > 180 && c.red() < 130)
                    ++green;
            }
        EXPECT_GT(red, 50) << "level " << level;
        EXPECT_GT(amber, 50) << "level " << level;
        EXPECT_GT(green, 50) << "level " << level;
        // Roads line up across tile edges: along each inner tile edge, every
        // road pixel on one side has a road pixel right across it.
        // (A clear road pixel on one side, any trace of road on the other:
        // antialiased fringes differ by a shade across an edge.)
        auto isClearRoad = [&](int x, int y) { return shot.pixelColor(x, y).hsvSaturation() > 150; };
        auto isRoad = [&](int x, int y) { return shot.pixelColor(x, y).hsvSaturation() > 40; };
        int edges = 0, misaligned = 0;
        for (const auto &o : screen.map.overlays()) {
            const QRect r = screen.map.rectForMapRect(o->boundingMapRect()).toRect();
            if (r.left() > 2 && r.left() < shot.width() - 2) {
                ++edges;
                for (int y = 0; y < shot.height(); ++y)
                    if (isClearRoad(r.left() - 1, y) && !isRoad(r.left(), y) && !isRoad(r.left(), y - 1)
                        && !isRoad(r.left(), y + 1) && !isRoad(r.left(), y - 2) && !isRoad(r.left(), y + 2))
                        ++misaligned;
            }
            if (r.top() > 2 && r.top() < shot.height() - 2) {
                ++edges;
                for (int x = 0; x < shot.width(); ++x)
                    if (isClearRoad(x, r.top() - 1) && !isRoad(x, r.top()) && !isRoad(x - 1, r.top())
                        && !isRoad(x + 1, r.top()) && !isRoad(x - 2, r.top()) && !isRoad(x + 2, r.top()))
                        ++misaligned;
            }
        }
        EXPECT_GT(edges, 0) << "level " << level;
        EXPECT_EQ(misaligned, 0) << "level " << level;
        const QString path = QStringLiteral(KELVORA_SCREENSHOT_DIR "/traffic_z%1.png").arg(level);
        EXPECT_TRUE(platform::saveScreenshot(&screen.map, path));
    }
}

} // namespace
