#pragma once

#include <QMetaType>

namespace platform {

// A geographic position in degrees (WGS-84 style latitude and longitude).
struct GeoCoordinate {
    double latitude = 0.0;
    double longitude = 0.0;
    bool operator==(const GeoCoordinate &) const = default;
};

struct CoordinateSpan {
    double latitudeDelta = 0.0;
    double longitudeDelta = 0.0;
};

// What the map shows: its centre and the extent in degrees.
struct CoordinateRegion {
    GeoCoordinate center;
    CoordinateSpan span;
};

// A point on the flat spherical-Mercator plane: x grows eastward from longitude
// -180, y grows southward from the projection's northern edge. The whole world
// is kMapWorldSize points wide and high.
struct MapPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const MapPoint &) const = default;
};

struct MapSize {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const MapSize &) const = default;
};

struct MapRect {
    MapPoint origin;
    MapSize size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    bool isEmpty() const { return !(size.width > 0.0) || !(size.height > 0.0); }
    bool intersects(const MapRect &other) const;
    MapRect intersected(const MapRect &other) const;
    bool contains(const MapPoint &p) const;
    bool operator==(const MapRect &) const = default;
};

// 2^28: at zoom level 20 one view pixel is one map point.
inline constexpr double kMapWorldSize = 268435456.0;
// The Mercator projection ends here; latitudes beyond are drawn on the edge.
inline constexpr double kMaxMercatorLatitude = 85.05112877980659;

// The spherical Mercator projection: the ordinate (in radians, growing
// northward, unbounded toward the poles) of a latitude given in radians, and
// the latitude of an ordinate. The map's points and the traffic service's
// grid both compute through these.
double mercatorOrdinate(double latitudeRadians);
double latitudeOfMercatorOrdinate(double ordinate);

MapPoint mapPointForCoordinate(const GeoCoordinate &coordinate);
GeoCoordinate coordinateForMapPoint(const MapPoint &point);
MapRect mapRectMake(double x, double y, double width, double height);

// View pixels per map point at an integer zoom level (256-pixel world at level 0).
double zoomScaleForLevel(int level);

} // namespace platform

Q_DECLARE_METATYPE(platform::GeoCoordinate)
