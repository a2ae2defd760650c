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
    // The largest replayed walk read (a day's walk at one fix a second is
    // about 15 MB of sentences).
    static constexpr qint64 kMaxNmeaLogBytes = 32 * 1024 * 1024;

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
