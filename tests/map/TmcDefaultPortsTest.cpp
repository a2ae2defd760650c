// The built-in traffic server address, 127.0.0.1 with the status on 8091 and
// the tiles on 8097, when no setting names another (or a setting names no
// port). Only the addresses the service would ask are checked: the ports may
// be held by the demo, and no request leaves while the virtual clock stands.
// That the service asks exactly these addresses is shown against a real
// server in traffic_service_tests.
#include "map/traffic/QRVTmcServiceController.h"
#include "platform/foundation/UserDefaults.h"

#include "VirtualClock.h"
#include "support/TempDocuments.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class DefaultPorts : public testsupport::DocumentsTest {};

TEST_F(DefaultPorts, StatusOn8091AndTilesOn8097)
{
    const struct {
        const char *name;
        std::optional<qint64> statusPort, tilePort;  // settings, when set
    } cases[] = {
        {"no settings", std::nullopt, std::nullopt},
        {"port 0", 0, 0},
        {"beyond the last port", 65536, 70000},
        {"negative", -8091, -1},
    };
    for (const auto &c : cases) {
        using Service = QRVTmcServiceController;
        platform::UserDefaults::remove(Service::kStatusPortSettingKey);
        platform::UserDefaults::remove(Service::kTilePortSettingKey);
        if (c.statusPort)
            platform::UserDefaults::setInteger(Service::kStatusPortSettingKey, *c.statusPort);
        if (c.tilePort)
            platform::UserDefaults::setInteger(Service::kTilePortSettingKey, *c.tilePort);
        auto service = Service::initWithcityCode(350100, true, std::make_shared<VirtualClock>());
        EXPECT_EQ(service->httpIp(), "127.0.0.1") << c.name;
        EXPECT_EQ(service->httpPortCityTmc(), 8091) << c.name;
        EXPECT_EQ(service->httpPort(), 8097) << c.name;
        EXPECT_EQ(service->tmcFreshInterval(), 300.0) << c.name;
        EXPECT_EQ(service->statusUrl(), "http://127.0.0.1:8091/?citycode=350100&filter=a,b") << c.name;
        EXPECT_EQ(service->tileUrl(Service::tileKey(3405, 1740, 12)),
                  "http://127.0.0.1:8097/?x=3405&y=1740&z=12&type=vectordata&to=baidu_test")
            << c.name;
        EXPECT_TRUE(service->queuedUrls().isEmpty()) << c.name;
        EXPECT_FALSE(service->isDownloading()) << c.name;
    }
}

} // namespace
