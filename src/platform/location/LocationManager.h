#pragma once

#include "platform/foundation/Error.h"
#include "platform/location/Location.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {

class LocationManager;
class ReverseGeocoder;

// Told of fixes and failures, on the main thread.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateToLocation(LocationManager *manager, const Location &newLocation,
                                                    const std::optional<Location> &oldLocation) = 0;
    virtual void locationManagerDidFailWithError(LocationManager *manager, const Error &error) = 0;
};

enum class LocationAuthorization { NotDetermined, Restricted, Denied, Authorized };

// Delivers position fixes while it runs. Destroying it stops it, and no
// delegate call comes after that. Main thread only.
class LocationManager {
public:
    virtual ~LocationManager();

    LocationManagerDelegate *delegate() const { return delegate_; }
    void setDelegate(LocationManagerDelegate *delegate) { delegate_ = delegate; }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double accuracy) { desiredAccuracy_ = accuracy; }
    // Metres the device must move before the next fix is told; none by default.
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }

    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;

    // The newest fix any manager of the process has had, none before the
    // first: a manager just made knows where the device was last seen.
    std::optional<Location> location() const;

    // A manager of whatever source the platform has: the replayed log the
    // settings name, else the system's own positioning.
    static std::unique_ptr<LocationManager> create();

    // Whether positions can be had at all; without, there is nothing to start.
    static bool locationServicesEnabled();
    // Desktop systems ask no permission up front; a refusal shows later as a
    // failure with LocationErrorDenied.
    static LocationAuthorization authorizationStatus();

protected:
    // For implementations: tell the delegate. The delegate may destroy the
    // manager from inside these calls, so nothing may touch it afterwards.
    void reportLocation(const Location &location);
    void reportFailure(const Error &error);

private:
    LocationManagerDelegate *delegate_ = nullptr;
    double desiredAccuracy_ = kLocationAccuracyBest;
    double distanceFilter_ = kDistanceFilterNone;
    std::optional<Location> lastLocation_;
};

// What the platform offers for location: tests and scripted runs may put their
// own parts in place. An empty function keeps the platform's own.
struct LocationServices {
    std::function<bool()> servicesEnabled;
    std::function<LocationAuthorization()> authorization;
    std::function<std::unique_ptr<LocationManager>()> makeManager;
    std::function<std::unique_ptr<ReverseGeocoder>()> makeGeocoder;

    static void install(LocationServices services);
    static void reset();
    static const LocationServices &installed();

    // The settings behind the platform's own parts. KELVORA_NMEA_LOG names an
    // NMEA log to replay instead of the system's positioning;
    // KELVORA_GEOCODER_URL is the base URL of the reverse geocoder.
    static QString nmeaLogPath();
    static QString geocoderBaseUrl();
};

} // namespace platform
