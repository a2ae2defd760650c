#include "core/manager/LastLocation.h"

#include "platform/foundation/UserDefaults.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {
const QString kLastLocationKey = QStringLiteral("KEY_LASTLOCATION");
const QString kLatitude = QStringLiteral("latitude");
const QString kLongitude = QStringLiteral("longitude");
constexpr double kEarthRadius = 6371008.8;  // mean radius, metres
// Reading the settings file leaves the upper halves of the AVX registers in
// use on some x86 CPUs (Qt's text code does not clear them). Every call into
// the maths library after that pays a state switch, which made measuring
// ten thousand distances thirty times slower. Clearing the state once after the
// read puts the maths back at full speed.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) void clearUpperVectorState()
{
    _mm256_zeroupper();
}
void afterSettingsRead()
{
    if (__builtin_cpu_supports("avx"))
        clearUpperVectorState();
}
#else
void afterSettingsRead() {}
#endif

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
    afterSettingsRead();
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
