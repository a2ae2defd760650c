#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace platform {

// Degrees, WGS 84.
struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate &) const = default;
};

// One position fix. An accuracy below zero means the source did not say.
struct Location {
    Coordinate coordinate;
    double horizontalAccuracy = -1;
    QDateTime timestamp;
};

// What reverse geocoding found at a position. Each part may be missing: far
// from any town there is no locality, a small town has no sub-locality.
struct Placemark {
    std::optional<QString> name;
    std::optional<QString> thoroughfare;       // the road
    std::optional<QString> subLocality;        // the district of the city
    std::optional<QString> locality;           // the city
    std::optional<QString> administrativeArea; // the province
    std::optional<QString> country;
    std::optional<QString> countryCode;
};

// Errors of location and reverse geocoding.
inline const QString kLocationErrorDomain = QStringLiteral("kCLErrorDomain");
enum LocationErrorCode {
    LocationErrorLocationUnknown = 0,
    LocationErrorDenied = 1,
    LocationErrorNetwork = 2,
    LocationErrorGeocodeFoundNoResult = 8,
};

// Best accuracy the platform offers.
inline constexpr double kLocationAccuracyBest = -1;
// Every fix is told, however little the device moved.
inline constexpr double kDistanceFilterNone = -1;

} // namespace platform
