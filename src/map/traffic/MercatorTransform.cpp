/*
 * Converts between geographic coordinates, spherical Mercator degrees and the traffic tile grid,
 * and lists the cells a box covers. TransformToDeterminantX takes a coordinate through
 * ToTransformX to its cell, and WithSearchGridsMinX calls it for two opposite corners of a box and
 * fills every cell between them. GetGridViewX goes the other way, from a cell's edges through
 * ToCoordinateX and GetLatLng, which add back the grid offsets the search subtracts. No state is
 * shared: every function works only on its arguments.
 */
#include "map/traffic/MercatorTransform.h"

#include <cmath>
#include <limits>

namespace {
// The latitude in radians whose sine is 0.9999; ToTransformX clamps to plus or minus this value.
const double kLatitudeLimit = std::asin(0.9999);
constexpr double kMercatorLimit = 180.0;
constexpr double kPoleSnap = 85.0;

// Levels beyond this would overflow the cell count as an integer.
constexpr int kMaxLevel = 30;

// At level 10 this gives 1024 cells per side. Powers of two are exact in a double, so the
// conversion loses nothing up to kMaxLevel.
qint64 cellsPerSide(int level)
{
    return qint64(std::pow(2.0, level));
}
} // namespace

double GetRadianByDegree(double degrees)
{
    return degrees / kDegreesPerRadian;
}

double GetDegreeByRadian(double radians)
{
    return radians * kDegreesPerRadian;
}

double GetNumberInRange(double value, double minimum, double maximum)
{
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

// The loops shift by whole ranges, so 190 in [-180, 180] becomes 190 - 360 = -170, and 550 takes
// two steps to reach -170. Values equal to either bound are left as they are.
double GetLoopNumber(double value, double minimum, double maximum)
{
    const double range = maximum - minimum;
    // An empty range or a value that is not finite would never leave the loops.
    if (!(range > 0.0) || !std::isfinite(value))
        return value;
    while (value > maximum)
        value -= range;
    while (value < minimum)
        value += range;
    return value;
}

MercatorXY ToTransformX(double longitude, double latitude)
{
    // The grid holds the sine within +-0.9999 (some 88.85 degrees), where the
    // ordinate is already past the grid's edge.
    const double phi = GetNumberInRange(GetRadianByDegree(latitude), -kLatitudeLimit, kLatitudeLimit);
    // The ordinate in radians is scaled to degrees so that it is measured on the same scale as the
    // longitude, which the grid divides into equal cells.
    double y = platform::mercatorOrdinate(phi) * kDegreesPerRadian;
    if (y > kMercatorLimit)
        y = kMercatorLimit;
    if (y < -kMercatorLimit)
        y = -kMercatorLimit;
    return {longitude, y};
}

// With keep false, the latitude is clamped and the longitude wrapped first. In both cases a
// latitude past 85 degrees goes to the pole. For example, (200, 86, false) becomes longitude -160
// and latitude 90, then (90.00625, -159.99353) after the offsets.
platform::GeoCoordinate GetLatLng(double longitude, double latitude, bool keep)
{
    if (!keep) {
        latitude = GetNumberInRange(latitude, -90.0, 90.0);
        longitude = GetLoopNumber(longitude, -180.0, 180.0);
    }
    if (latitude > kPoleSnap)
        latitude = 90.0;
    if (latitude < -kPoleSnap)
        latitude = -90.0;
    return {latitude + kGridLatitudeOffset, longitude + kGridLongitudeOffset};
}

// Reverses the ordinate of ToTransformX; keep is true, so the longitude is not wrapped.
platform::GeoCoordinate ToCoordinateX(double longitude, double mercatorY)
{
    const double latitude = GetDegreeByRadian(platform::latitudeOfMercatorOrdinate(GetRadianByDegree(mercatorY)));
    return GetLatLng(longitude, latitude, true);
}

GridCell TransformToDeterminantX(double longitude, double latitude, int level)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(longitude) || !std::isfinite(latitude) || level < 0 || level > kMaxLevel)
        return {nan, nan};
    const MercatorXY m = ToTransformX(longitude, latitude);
    // The cell width in degrees. At level 2 it is 90, so x = 100 gives column trunc(280 / 90) = 3
    // and y = 30 gives row trunc(150 / 90) = 1. Rows count down from the top edge at y = 180.
    const double c = 360.0 / double(cellsPerSide(level));
    // Kept as whole doubles: truncation toward zero without an integer
    // conversion, which a far-off longitude would overflow.
    return {std::trunc((m.x + 180.0) / c), std::trunc((180.0 - m.y) / c)};
}

MercatorTransform MercatorTransform::WithSearchGridsMinX(double MinX, double MinY, double MaxX, double MaxY, int Level)
{
    MercatorTransform result;
    // The offsets are taken off before the box enters the grid, the reverse of what GetLatLng
    // adds.
    const GridCell g1 = TransformToDeterminantX(MinX - kGridLongitudeOffset, MinY - kGridLatitudeOffset, Level);
    const GridCell g2 = TransformToDeterminantX(MaxX - kGridLongitudeOffset, MaxY - kGridLatitudeOffset, Level);
    if (!std::isfinite(g1.column) || !std::isfinite(g1.row) || !std::isfinite(g2.column) || !std::isfinite(g2.row))
        return result;
    const double columns = g2.column - g1.column + 1.0;
    // The north edge has the smaller row number, so the row count is g1.row - g2.row + 1. An
    // inverted box makes it zero or less.
    const double rows = g1.row - g2.row + 1.0;
    if (columns <= 0.0 || rows <= 0.0)
        return result;
    if (columns * rows > double(kMaxSearchCells))
        return result;
    // For example, 3 columns by 2 rows reserves 6 cells, and the loops add exactly those 6.
    result.resultGrids.reserve(qsizetype(columns * rows));
    for (double column = g1.column; column <= g2.column; column += 1.0)
        for (double row = g2.row; row <= g1.row; row += 1.0)
            result.resultGrids.append({column, row});
    return result;
}

MercatorTransform::Corners MercatorTransform::GetGridViewX(int column, int row, int level,
                                                           platform::CoordinateRegion *region)
{
    const double c = 360.0 / double(cellsPerSide(level));
    // These are the west and top edges of the cell in Mercator degrees. The south-west corner uses
    // the bottom edge, top - c. The region's centre adds half a cell width in degrees to both
    // coordinates of that corner.
    const double west = column * c - 180.0;
    const double top = 180.0 - row * c;
    Corners corners{ToCoordinateX(west, top - c), ToCoordinateX(west + c, top)};
    if (region) {
        region->center = {corners.southWest.latitude + c / 2.0, corners.southWest.longitude + c / 2.0};
        region->span = {c / 2.0, c / 2.0};
    }
    return corners;
}
