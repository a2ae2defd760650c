#pragma once

#include <optional>

// A position on the Earth in degrees.
struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPosition &) const = default;
};

// Metres between two positions along the Earth's surface (great circle).
double distanceInMeters(const GeoPosition &a, const GeoPosition &b);

// The same measure from one origin to many positions: what depends on the
// origin alone is worked out once, and every result equals distanceInMeters'.
class DistanceFrom {
public:
    explicit DistanceFrom(const GeoPosition &origin);
    double to(const GeoPosition &b) const;

private:
    GeoPosition origin_;
    double lat1_;
    double cosLat1_;
};

// The user's last known position, kept between uses under "KEY_LASTLOCATION"
// ({"latitude", "longitude"} as doubles) so lists can be sorted by distance
// before a new fix arrives. Safe from any thread.
class LastLocation {
public:
    static void addLastLocation(const GeoPosition &position);
    // No value when nothing is stored or either coordinate is missing.
    static std::optional<GeoPosition> queryLastLocation();
};
