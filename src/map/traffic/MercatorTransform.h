#pragma once

#include "platform/mapkit/MapTypes.h"

#include <QList>

// The numbering of the traffic tiles: at level L the world is 2^L x 2^L cells
// in spherical Mercator, columns eastward from longitude -180, rows southward
// from the projection's top edge. Coordinates are shifted by a fixed offset
// before they enter the grid, and the way back adds it again.

// One grid cell; both values are whole numbers.
struct GridCell {
    double column = 0.0;
    double row = 0.0;
    bool operator==(const GridCell &) const = default;
};

// Mercator "x, y" in degrees: the longitude unchanged and the Mercator y.
struct MercatorXY {
    double x = 0.0;
    double y = 0.0;
};

inline constexpr double kDegreesPerRadian = 57.29577951308232;
// Single-precision 0.00647 and 0.00625, as the traffic server's grid uses them.
inline constexpr double kGridLongitudeOffset = double(0.00647f);
inline constexpr double kGridLatitudeOffset = double(0.00625f);

double GetRadianByDegree(double degrees);
double GetDegreeByRadian(double radians);
double GetNumberInRange(double value, double minimum, double maximum);
double GetLoopNumber(double value, double minimum, double maximum);
MercatorXY ToTransformX(double longitude, double latitude);
platform::GeoCoordinate GetLatLng(double longitude, double latitude, bool keep);
platform::GeoCoordinate ToCoordinateX(double longitude, double mercatorY);
// The cell of a coordinate; NaN for both when the input is not finite.
GridCell TransformToDeterminantX(double longitude, double latitude, int level);

class MercatorTransform {
public:
    // A search never enumerates more cells than this; a larger box gives none,
    // so that a wild box cannot stall the main thread.
    static constexpr qint64 kMaxSearchCells = 4096;

    QList<GridCell> resultGrids;

    // Every cell covering the box, column by column west to east and, inside a
    // column, north to south. An inverted or non-finite box gives no cells.
    static MercatorTransform WithSearchGridsMinX(double MinX, double MinY, double MaxX, double MaxY, int Level);

    // South-west and north-east corners of a cell (offsets added); the region
    // centred on the cell goes through the out argument when one is given.
    struct Corners {
        platform::GeoCoordinate southWest;
        platform::GeoCoordinate northEast;
    };
    static Corners GetGridViewX(int column, int row, int level, platform::CoordinateRegion *region = nullptr);
};
