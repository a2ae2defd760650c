/*
 * Holds the state shared by all location managers and picks the platform's location parts.
 * Subclasses feed fixes into reportLocation, which records the newest fix for every manager,
 * applies this manager's distance filter and tells the delegate. create, locationServicesEnabled
 * and authorizationStatus ask the installed LocationServices first and otherwise fall back to the
 * platform's own source.
 */
#include "platform/location/LocationManager.h"

#include "platform/location/PositionSourceLocationManager.h"
#include "platform/location/ReverseGeocoder.h"

#include <QFileInfo>
#include <QGeoPositionInfoSource>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

LocationServices &installedServices()
{
    static LocationServices services;
    return services;
}

// Main thread only, like the managers that fill it.
std::optional<Location> &newestFix()
{
    static std::optional<Location> fix;
    return fix;
}

// Haversine distance on a sphere of 6371 km; h is clamped to 1 so rounding cannot push asin out of
// its domain. Example: points 0.001° of latitude apart give about 111 m.
double metresBetween(const Coordinate &a, const Coordinate &b)
{
    constexpr double kEarthRadius = 6371000.0;
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    const double dLat = (b.latitude - a.latitude) * kRadians;
    const double dLon = (b.longitude - a.longitude) * kRadians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(a.latitude * kRadians) * std::cos(b.latitude * kRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2.0 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, h)));
}

} // namespace

LocationManager::~LocationManager() = default;

std::optional<Location> LocationManager::location() const
{
    return newestFix();
}

void LocationManager::reportLocation(const Location &location)
{
    // Recorded before the filter, so location() sees every fix, even one the delegate is not told
    // of.
    newestFix() = location;
    // With a 50 m filter, a fix 30 m from the last told one is dropped, and the next is measured
    // from that last told fix, not the dropped one; a filter of zero or below tells every fix.
    if (lastLocation_ && distanceFilter_ > 0
        && metresBetween(lastLocation_->coordinate, location.coordinate) < distanceFilter_)
        return;
    const std::optional<Location> previous = lastLocation_;
    // Updated before the delegate call, since the delegate may destroy this manager.
    lastLocation_ = location;
    if (delegate_)
        delegate_->locationManagerDidUpdateToLocation(this, location, previous);
}

void LocationManager::reportFailure(const Error &error)
{
    if (delegate_)
        delegate_->locationManagerDidFailWithError(this, error);
}

std::unique_ptr<LocationManager> LocationManager::create()
{
    if (const auto &make = installedServices().makeManager)
        return make();
    return std::make_unique<PositionSourceLocationManager>();
}

bool LocationManager::locationServicesEnabled()
{
    if (const auto &enabled = installedServices().servicesEnabled)
        return enabled();
    const QString log = LocationServices::nmeaLogPath();
    // With a log to replay, services count as enabled only when that file can be read.
    if (!log.isEmpty())
        return QFileInfo(log).isReadable();
    return !QGeoPositionInfoSource::availableSources().isEmpty();
}

LocationAuthorization LocationManager::authorizationStatus()
{
    if (const auto &authorization = installedServices().authorization)
        return authorization();
    return LocationAuthorization::NotDetermined;
}

void LocationServices::install(LocationServices services)
{
    // Replaces all four functions at once; any left empty falls back to the platform's own.
    installedServices() = std::move(services);
}

void LocationServices::reset()
{
    installedServices() = LocationServices{};
}

const LocationServices &LocationServices::installed()
{
    return installedServices();
}

QString LocationServices::nmeaLogPath()
{
    return qEnvironmentVariable("KELVORA_NMEA_LOG");
}

QString LocationServices::geocoderBaseUrl()
{
    return qEnvironmentVariable("KELVORA_GEOCODER_URL");
}

} // namespace platform
