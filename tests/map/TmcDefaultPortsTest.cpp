// The built-in traffic server address, 127.0.0.1 with the status on 8091 and
// the tiles on 8097, when no setting names another.
#include "map/traffic/QRVTmcServiceController.h"
#include "platform/mapkit/MapView.h"
#include "traffic/TrafficServer.h"

#include "TrafficTestSupport.h"
#include "VirtualClock.h"
#include "support/TempDocuments.h"

#include <gtest/gtest.h>

namespace {

class DefaultPorts : public testsupport::DocumentsTest {};

TEST_F(DefaultPorts, StatusOn8091AndTilesOn8097)
{
    standin::TrafficServer server;
    ASSERT_TRUE(server.start(8091, 8097)) << "ports 8091/8097 are taken";
    auto clock = std::make_shared<VirtualClock>();
    RecordingTmcDelegate delegate;
    auto service = QRVTmcServiceController::initWithcityCode(350100, true, clock);
    service->setDelegate(&delegate);
    EXPECT_EQ(service->httpIp(), "127.0.0.1");
    EXPECT_EQ(service->httpPortCityTmc(), 8091);
    EXPECT_EQ(service->httpPort(), 8097);
    EXPECT_EQ(service->tmcFreshInterval(), 300.0);

    platform::MapView map(QRect(0, 0, 320, 413));
    map.setZoomLevel(12);
    map.setCenterCoordinate({26.08, 119.30});
    service->freshScreenCoordinateRangeWithmapView(&map);
    clock->advance(1.0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return service->didDownloadTmc() == 0; }));
    clock->advance(0.2);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return service->publishedTiles().size() == service->wantedTiles().size(); }));
    EXPECT_TRUE(delegate.errors.isEmpty());
    EXPECT_FALSE(delegate.overlays.isEmpty());
    service->setDelegate(nullptr);
}

} // namespace
