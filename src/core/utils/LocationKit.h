#pragma once

#include "core/utils/LocationKitDelegate.h"
#include "platform/location/LocationManager.h"
#include "platform/location/ReverseGeocoder.h"

#include <QString>
#include <memory>
#include <optional>

// Turns one position fix into a city name and a street address for the screen
// that asked, and keeps the position as the last known one. A screen makes a
// new kit for every request (held in a std::shared_ptr): a kit it drops while
// the address is being looked up lives on until that lookup has reported, then
// goes. Main thread only.
class LocationKit : public platform::LocationManagerDelegate, public std::enable_shared_from_this<LocationKit> {
public:
    LocationKit();
    ~LocationKit() override;
    LocationKit(const LocationKit &) = delete;
    LocationKit &operator=(const LocationKit &) = delete;

    // Begins one fix. When location services are off or refused, only
    // locationServerClosed is called.
    void startUpdatingLocation();
    // Stops waiting for a fix, without telling the delegate. An address lookup
    // already under way goes on and reports.
    void stopUpdatingLocation();

    // Not owned; a delegate that goes away before the kit clears it first.
    LocationKitDelegate *delegate() const { return delegate_; }
    void setDelegate(LocationKitDelegate *delegate) { delegate_ = delegate; }

    // District and road of the last lookup that gave a city and a district.
    const std::optional<QString> &address() const { return address_; }
    // City of the last lookup that gave one.
    const std::optional<QString> &city() const { return city_; }
    // 0 until the first start, 1 after.
    int state() const { return state_; }

    bool isAwaitingFix() const { return bool(locationManager_); }
    bool isGeocoding() const { return geoCoder_ && geoCoder_->isGeocoding(); }

    void locationManagerDidUpdateToLocation(platform::LocationManager *manager, const platform::Location &newLocation,
                                            const std::optional<platform::Location> &oldLocation) override;
    void locationManagerDidFailWithError(platform::LocationManager *manager, const platform::Error &error) override;

private:
    void dropManager();
    void geocodingFinished(const QList<platform::Placemark> &placemarks, const std::optional<platform::Error> &error);

    std::unique_ptr<platform::LocationManager> locationManager_;
    int state_ = 0;
    LocationKitDelegate *delegate_ = nullptr;
    std::optional<QString> address_;
    std::optional<QString> city_;
    std::unique_ptr<platform::ReverseGeocoder> geoCoder_;
};
