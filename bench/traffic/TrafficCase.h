#pragma once

// The traffic service as the map screen runs it (real clock), over Fuzhou at
// level 14, against a stand-in traffic server failing on one port; what it
// hands the map is counted.
#include "map/traffic/QRVTmcServiceController.h"
#include "map/traffic/QRVTmcServiceControllerDelegate.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mapkit/MapView.h"
#include "traffic/TrafficServer.h"

#include <QStringList>
#include <memory>

namespace bench {

class CountingTmcDelegate : public QRVTmcServiceControllerDelegate {
public:
    int overlays = 0;
    QStringList errors;
    void qrvtmcServiceReturnImageOverlay(const std::shared_ptr<QRVTmcImageOverlay> &) override { ++overlays; }
    void qrvconnectionDidFailWithError(const platform::Error &error) override
    {
        errors.append(error.localizedDescription());
    }
};

struct TrafficCase {
    // folderName: the cache folder, of the case's own so that no tile of an
    // earlier case is drawn from disk.
    TrafficCase(standin::TrafficServer::Port port, standin::TrafficServer::Failure failure, const QString &folderName)
    {
        server.start(0, 0);
        server.setFailure(port, failure);
        map.setZoomLevel(14);
        map.setCenterCoordinate({26.08, 119.30});
        platform::UserDefaults::setInteger(QRVTmcServiceController::kStatusPortSettingKey, server.statusPort());
        service = std::make_unique<QRVTmcServiceController>(QStringLiteral("127.0.0.1"), server.tilePort(),
                                                            folderName, 300.0, 350100, true);
        service->setDelegate(&delegate);
    }
    ~TrafficCase()
    {
        service->setDelegate(nullptr);
        service.reset();
        server.stop();
    }
    // The region the map shows: the service's first step a second later.
    void start() { service->freshScreenCoordinateRangeWithmapView(&map); }

    standin::TrafficServer server;
    platform::MapView map{QRect(0, 0, 320, 413)};
    CountingTmcDelegate delegate;
    std::unique_ptr<QRVTmcServiceController> service;
};

} // namespace bench
