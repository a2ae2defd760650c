#include "map/traffic/MercatorTransform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

constexpr double kTight = 1e-12;

TEST(MercatorGrid, CellOfCoordinate)
{
    struct Case {
        double longitude, latitude;
        int level;
        double column, row;
    } cases[] = {
        // Fuzhou at level 12, offsets taken off as the search does.
        {119.30 - kGridLongitudeOffset, 26.08 - kGridLatitudeOffset, 12, 3405, 1740},
        {0.0, 0.0, 0, 0, 0},
        {0.0, 0.0, 1, 1, 1},
        // Beyond 85.0511 the Mercator y stops at 180: row 0.
        {10.0, 85.06, 12, 2161, 0},
        {10.0, 89.9, 12, 2161, 0},
        // Near the south pole y is -180: row n, one past the last row.
        {10.0, -89.0, 12, 2161, 4096},
        // A longitude at +180 lands in column n.
        {180.0, 0.0, 12, 4096, 2048},
        // Just west of the grid truncates toward zero: column 0, not -1.
        {-180.00001, 0.0, 12, 0, 2048},
    };
    for (const Case &c : cases) {
        const GridCell cell = TransformToDeterminantX(c.longitude, c.latitude, c.level);
        EXPECT_EQ(cell.column, c.column) << c.longitude << "," << c.latitude << " @" << c.level;
        EXPECT_EQ(cell.row, c.row) << c.longitude << "," << c.latitude << " @" << c.level;
    }
}

TEST(MercatorGrid, NonFiniteCoordinateHasNoCell)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [lon, lat] : {std::pair{nan, 26.0}, std::pair{119.0, nan}, std::pair{inf, 26.0}}) {
        const GridCell cell = TransformToDeterminantX(lon, lat, 12);
        EXPECT_TRUE(std::isnan(cell.column) && std::isnan(cell.row));
    }
}

TEST(MercatorGrid, MercatorYAndBack)
{
    EXPECT_NEAR(ToTransformX(119.3, 26.08).y, 27.030241003680676, kTight);
    EXPECT_EQ(ToTransformX(119.3, 26.08).x, 119.3);
    EXPECT_NEAR(ToTransformX(0, 85.0).y, 179.41035067702057, 1e-10);
    EXPECT_EQ(ToTransformX(0, 85.06).y, 180.0);
    EXPECT_EQ(ToTransformX(0, 90.0).y, 180.0);
    EXPECT_EQ(ToTransformX(0, -90.0).y, -180.0);

    const platform::GeoCoordinate back = ToCoordinateX(119.3, 27.030241003680676);
    EXPECT_NEAR(back.latitude - kGridLatitudeOffset, 26.08, 1e-12);
    EXPECT_NEAR(back.longitude - kGridLongitudeOffset, 119.3, 1e-12);
}

// The grid and the map's points are one projection: a latitude's grid y (in
// degrees) and its map point's y (from the top edge, in world sizes) name the
// same ordinate, both ways.
TEST(MercatorGrid, IsTheMapsProjection)
{
    for (const double latitude : {-85.0, -45.5, -1e-9, 0.0, 26.08, 60.0, 85.0}) {
        SCOPED_TRACE(latitude);
        const double gridOrdinate = ToTransformX(0, latitude).y / kDegreesPerRadian;
        const platform::MapPoint point = platform::mapPointForCoordinate({latitude, 0});
        const double mapOrdinate = (0.5 - point.y / platform::kMapWorldSize) * 2.0 * M_PI;
        EXPECT_NEAR(gridOrdinate, mapOrdinate, 1e-12);
        EXPECT_NEAR(ToCoordinateX(0, ToTransformX(0, latitude).y).latitude - kGridLatitudeOffset,
                    platform::coordinateForMapPoint(point).latitude, 1e-9);
    }
}

TEST(MercatorGrid, OffsetsAreTheSinglePrecisionValues)
{
    EXPECT_EQ(kGridLongitudeOffset, 0.00646999990567565);
    EXPECT_EQ(kGridLatitudeOffset, 0.0062500000931322575);
}

TEST(MercatorGrid, PoleSnapAndRanges)
{
    EXPECT_NEAR(GetLatLng(0, 86.0, true).latitude, 90.0 + kGridLatitudeOffset, kTight);
    EXPECT_NEAR(GetLatLng(0, -86.0, true).latitude, -90.0 + kGridLatitudeOffset, kTight);
    EXPECT_NEAR(GetLatLng(0, 85.0, true).latitude, 85.0 + kGridLatitudeOffset, kTight);
    // keep = false clamps the latitude and wraps the longitude first.
    const platform::GeoCoordinate wrapped = GetLatLng(190.0, -95.0, false);
    EXPECT_NEAR(wrapped.longitude, -170.0 + kGridLongitudeOffset, kTight);
    EXPECT_NEAR(wrapped.latitude, -90.0 + kGridLatitudeOffset, kTight);

    EXPECT_EQ(GetNumberInRange(-95, -90, 90), -90);
    EXPECT_EQ(GetNumberInRange(95, -90, 90), 90);
    EXPECT_EQ(GetNumberInRange(12, -90, 90), 12);
    EXPECT_EQ(GetLoopNumber(190, -180, 180), -170);
    EXPECT_EQ(GetLoopNumber(180, -180, 180), 180);
    EXPECT_EQ(GetLoopNumber(-180, -180, 180), -180);
    EXPECT_EQ(GetLoopNumber(-550, -180, 180), 170);
    EXPECT_TRUE(std::isnan(GetLoopNumber(std::nan(""), -180, 180)));
    EXPECT_NEAR(GetDegreeByRadian(GetRadianByDegree(33.3)), 33.3, kTight);
}

TEST(MercatorGrid, NineCellsOfTheLevel14Box)
{
    const MercatorTransform result = MercatorTransform::WithSearchGridsMinX(119.28, 26.06, 119.32, 26.10, 14);
    QList<GridCell> expected;
    for (int column = 13620; column <= 13622; ++column)
        for (int row = 6961; row <= 6963; ++row)
            expected.append({double(column), double(row)});
    EXPECT_EQ(result.resultGrids, expected);
}

TEST(MercatorGrid, SearchEdges)
{
    // A single point gives its own cell.
    const auto one = MercatorTransform::WithSearchGridsMinX(119.30, 26.08, 119.30, 26.08, 12);
    ASSERT_EQ(one.resultGrids.size(), 1);
    EXPECT_EQ(one.resultGrids[0], (GridCell{3405, 1740}));

    // Inverted boxes give nothing.
    EXPECT_TRUE(MercatorTransform::WithSearchGridsMinX(119.32, 26.06, 119.28, 26.10, 14).resultGrids.isEmpty());
    EXPECT_TRUE(MercatorTransform::WithSearchGridsMinX(119.28, 26.10, 119.32, 26.06, 14).resultGrids.isEmpty());
    // A box that is not finite gives nothing.
    EXPECT_TRUE(MercatorTransform::WithSearchGridsMinX(std::nan(""), 26.06, 119.32, 26.10, 14).resultGrids.isEmpty());
    EXPECT_TRUE(MercatorTransform::WithSearchGridsMinX(119.28, 26.06, HUGE_VAL, 26.10, 14).resultGrids.isEmpty());
    // A box far larger than any screen is refused rather than enumerated.
    EXPECT_TRUE(MercatorTransform::WithSearchGridsMinX(-179, -80, 179, 80, 18).resultGrids.isEmpty());
    // The whole world at level 2 is sixteen cells, each column north to south.
    const auto world = MercatorTransform::WithSearchGridsMinX(-179, -80, 179, 80, 2);
    ASSERT_EQ(world.resultGrids.size(), 16);
    EXPECT_EQ(world.resultGrids[0], (GridCell{0, 0}));
    EXPECT_EQ(world.resultGrids[1], (GridCell{0, 1}));
    EXPECT_EQ(world.resultGrids[15], (GridCell{3, 3}));
}

TEST(MercatorGrid, CornersOfACell)
{
    platform::CoordinateRegion region;
    const auto corners = MercatorTransform::GetGridViewX(3405, 1740, 12, &region);
    EXPECT_NEAR(corners.southWest.latitude, 26.043291886608973, kTight);
    EXPECT_NEAR(corners.southWest.longitude, 119.27404812490568, kTight);
    EXPECT_NEAR(corners.northEast.latitude, 26.12223592542667, kTight);
    EXPECT_NEAR(corners.northEast.longitude, 119.36193874990568, kTight);
    EXPECT_NEAR(region.center.latitude, 26.087237199108973, kTight);
    EXPECT_NEAR(region.center.longitude, 119.31799343740568, kTight);
    EXPECT_EQ(region.span.latitudeDelta, 0.0439453125);
    EXPECT_EQ(region.span.longitudeDelta, 0.0439453125);

    // Level 12: 4096 cells per side, each 0.087890625 degrees wide.
    EXPECT_NEAR(corners.northEast.longitude - corners.southWest.longitude, 0.087890625, kTight);

    // The corners of a cell lie in that cell once the offsets are taken off.
    const GridCell inside = TransformToDeterminantX(
        (corners.southWest.longitude + corners.northEast.longitude) / 2 - kGridLongitudeOffset,
        (corners.southWest.latitude + corners.northEast.latitude) / 2 - kGridLatitudeOffset, 12);
    EXPECT_EQ(inside, (GridCell{3405, 1740}));
}

} // namespace
