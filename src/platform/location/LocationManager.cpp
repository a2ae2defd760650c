#include "platform/location/LocationManager.h"

#include "platform/location/PositionSourceLocationManager.h"
#include "platform/location/ReverseGeocoder.h"

#include <QFileInfo>
#include <QGeoPositionInfoSource>

namespace platform {

namespace {

LocationServices &installedServices()
{
    static LocationServices services;
    return services;
}

} // namespace

LocationManager::~LocationManager() = default;

void LocationManager::reportLocation(const Location &location)
{
    const std::optional<Location> previous = lastLocation_;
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
