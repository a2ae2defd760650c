#include "core/manager/LastLocation.h"

#include "platform/foundation/UserDefaults.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace {
const QString kLastLocationKey = QStringLiteral("KEY_LASTLOCATION");
const QString kLatitude = QStringLiteral("latitude");
const QString kLongitude = QStringLiteral("longitude");
constexpr double kEarthRadius = 6371008.8;  // mean radius, metres

} // namespace

double distanceInMeters(const GeoPosition &a, const GeoPosition &b)
{
    constexpr double rad = M_PI / 180.0;
    const double lat1 = a.latitude * rad;
    const double lat2 = b.latitude * rad;
    const double dLat = lat2 - lat1;
    const double dLon = (b.longitude - a.longitude) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

void LastLocation::addLastLocation(const GeoPosition &position)
{
    platform::UserDefaults::setDictionary(kLastLocationKey,
                                          {{kLatitude, position.latitude}, {kLongitude, position.longitude}});
}

std::optional<GeoPosition> LastLocation::queryLastLocation()
{
    const auto stored = platform::UserDefaults::dictionary(kLastLocationKey);
    if (!stored || !stored->contains(kLatitude) || !stored->contains(kLongitude))
        return std::nullopt;
    bool okLat = false;
    bool okLon = false;
    const double latitude = stored->value(kLatitude).toDouble(&okLat);
    const double longitude = stored->value(kLongitude).toDouble(&okLon);
    if (!okLat || !okLon)
        return std::nullopt;
    return GeoPosition{latitude, longitude};
}
