#pragma once

#include "platform/location/LocationManager.h"

#include <QPointer>
#include <memory>

class QGeoPositionInfoSource;

namespace platform {

// Positions from Qt Positioning: an NMEA log replayed at its own pace when
// the settings name one, else the system's default source.
class PositionSourceLocationManager : public LocationManager {
public:
    PositionSourceLocationManager();
    ~PositionSourceLocationManager() override;

    void startUpdatingLocation() override;
    void stopUpdatingLocation() override;

private:
    QGeoPositionInfoSource *makeSource();
    void releaseSource();

    QPointer<QGeoPositionInfoSource> source_;
    // Lets a failure queued on the loop see whether the manager still exists.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace platform
