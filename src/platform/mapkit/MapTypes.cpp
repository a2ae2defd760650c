/*
 * Implements map-rectangle tests and the conversions between degrees and the spherical-Mercator
 * point plane the map draws on.
 */
#include "platform/mapkit/MapTypes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

bool MapRect::intersects(const MapRect &o) const
{
    // Edges that only touch do not count, and an empty rect intersects nothing.
    return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX()
        && minY() < o.maxY() && o.minY() < maxY();
}

MapRect MapRect::intersected(const MapRect &o) const
{
    if (!intersects(o))
        return {};
    const double x0 = std::max(minX(), o.minX());
    const double y0 = std::max(minY(), o.minY());
    const double x1 = std::min(maxX(), o.maxX());
    const double y1 = std::min(maxY(), o.maxY());
    // The result is never empty, because intersects required a real overlap.
    return mapRectMake(x0, y0, x1 - x0, y1 - y0);
}

bool MapRect::contains(const MapPoint &p) const
{
    // Half-open: the min edges are inside and the max edges are outside, so two adjacent rects
    // never both contain a point.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

double mercatorOrdinate(double latitudeRadians)
{
    const double s = std::sin(latitudeRadians);
    // Equals atanh(sin of the latitude). It is infinite at the poles, which mapPointForCoordinate
    // keeps away by clamping.
    return 0.5 * std::log((1.0 + s) / (1.0 - s));
}

double latitudeOfMercatorOrdinate(double ordinate)
{
    return std::atan(std::sinh(ordinate));
}

MapPoint mapPointForCoordinate(const GeoCoordinate &c)
{
    const double lat = std::clamp(c.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
    const double x = (c.longitude + 180.0) / 360.0 * kMapWorldSize;
    // Example: latitude 0 gives ordinate 0 and so y = kMapWorldSize / 2; longitude 0 gives x =
    // kMapWorldSize / 2.
    const double y = (0.5 - mercatorOrdinate(lat * std::numbers::pi / 180.0) / (2.0 * std::numbers::pi)) * kMapWorldSize;
    return {x, y};
}

GeoCoordinate coordinateForMapPoint(const MapPoint &p)
{
    const double lon = p.x / kMapWorldSize * 360.0 - 180.0;
    // Inverts the y formula: y = 0 gives ordinate pi, the northern edge at kMaxMercatorLatitude.
    const double n = std::numbers::pi * (1.0 - 2.0 * p.y / kMapWorldSize);
    const double lat = latitudeOfMercatorOrdinate(n) * 180.0 / std::numbers::pi;
    return {lat, lon};
}

MapRect mapRectMake(double x, double y, double width, double height)
{
    return MapRect{MapPoint{x, y}, MapSize{width, height}};
}

double zoomScaleForLevel(int level)
{
    // 256 * 2^level pixels across the world, divided by its points. Level 20 gives 2^28 / 2^28 =
    // 1.
    return std::ldexp(256.0, level) / kMapWorldSize;
}

} // namespace platform
