/*
 * Measures great-circle distances with the haversine formula and keeps one last known position in
 * user defaults as a two-key dictionary. DistanceFrom works out the origin's latitude in radians
 * and its cosine once, so each call to `to` only handles the second point; distanceInMeters builds
 * one for a single pair. addLastLocation overwrites the stored dictionary, and queryLastLocation
 * reads it back, giving nothing unless both keys are present and both convert to double.
 */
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

constexpr double kRad = M_PI / 180.0;

DistanceFrom::DistanceFrom(const GeoPosition &origin)
    : origin_(origin), lat1_(origin.latitude * kRad), cosLat1_(std::cos(lat1_))
{
}

double DistanceFrom::to(const GeoPosition &b) const
{
    const double lat2 = b.latitude * kRad;
    const double dLat = lat2 - lat1_;
    // The longitude difference needs no wrapping into ±180°: shifting dLon by 2π only flips the
    // sign of sin(dLon/2), and the square below is unchanged.
    const double dLon = (b.longitude - origin_.longitude) * kRad;
    const double sLat = std::sin(dLat / 2);
    const double sLon = std::sin(dLon / 2);
    // h is the haversine of the central angle; it lies in [0, 1] in exact arithmetic.
    const double h = sLat * sLat + cosLat1_ * std::cos(lat2) * sLon * sLon;
    // Rounding can push sqrt(h) just past 1 for nearly antipodal points, which would make asin
    // return NaN, so it is clamped; at exactly 1 the result is π times the radius, about 20,015
    // km.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double distanceInMeters(const GeoPosition &a, const GeoPosition &b)
{
    return DistanceFrom(a).to(b);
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
