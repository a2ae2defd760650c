/*
 * Checks how the traffic service turns a cached vector tile text and a status text into a 150 by
 * 150 tile image and hands it to the map as an overlay. Each TileRendering test first sets the
 * service's level, since the stroke width follows it. It then writes the vector text (and perhaps
 * the status text) where the service reads it for kKey, draws, and reads back the image of the
 * overlay the delegate received. Roads are drawn green on the base image; the coloured image
 * recolours the roads that the status lists. The remaining tests check the overlay's box, the
 * view's reading of its file, the bitmap surface, text parsing and image composition.
 */
#include "map/traffic/QRVTmcImageOverlay.h"
#include "map/traffic/QRVTmcImageOverlayView.h"
#include "map/traffic/QRVTmcServiceController.h"
#include "map/traffic/TmcText.h"
#include "platform/foundation/Log.h"
#include "platform/mapkit/MapView.h"
#include "platform/mapkit/MapViewDelegate.h"

#include "TrafficTestSupport.h"
#include "VirtualClock.h"
#include "support/TempDocuments.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>

using platform::GeoCoordinate;

namespace {

// The box of the examples: west 119.27, north 26.12, east 119.36, south 26.04.
constexpr double W = 119.27, N = 26.12, E = 119.36, S = 26.04;
// Column 3405, row 1740 at level 12, the same cell whose corners the grid tests check; here it
// serves only as the key for cache paths and overlay lookups.
const QString kKey = QStringLiteral("x=3405&y=1740&z=12&type=");

// Premultiplied storage rounds a channel by one either way.
bool sameColour(const QColor &a, const QColor &b)
{
    // A channel may differ by up to 2, so a straight colour read back from premultiplied storage
    // still matches; for example, alpha 204 read back as 203 or 205 passes.
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2 && std::abs(a.alpha() - b.alpha()) <= 2;
}

QString num(double v)
{
    // Seventeen significant digits let a double written into the text read back as the same value,
    // so a point stays on its intended pixel column.
    return QString::number(v, 'g', 17);
}

// Longitude whose projection lands on pixel column x of a 150-pixel tile.
double lonAtColumn(double x)
{
    // Mercator x is linear in longitude, so the map is a straight proportion: column 75 gives
    // 119.27 + 0.09 × 75 / 150 = 119.315, the middle of the box.
    return W + (E - W) * x / 150.0;
}

// A road along a meridian through the tile, from south to north.
QString verticalRoad(const QString &id, double column)
{
    const double lon = lonAtColumn(column);
    // Both points share one longitude and sit 0.005 degrees inside the south and north edges, so
    // the road crosses the middle row 75 within the tile.
    return QStringLiteral("#%1;%2,%3,%2,%4").arg(id, num(lon), num(S + 0.005), num(N - 0.005));
}

QByteArray vectorText(const QString &roads)
{
    // The header gives the box as west|north|east|south; the roads follow as "#id;lon,lat,..."
    // entries, and a closing '#' ends the last one.
    return (QStringLiteral("119.27|26.12|119.36|26.04") + roads + QLatin1Char('#')).toUtf8();
}

// Uses the service, the delegate that collects overlays, writeText and documents from its base
// fixture.
class TileRendering : public OfflineTrafficService {
protected:
    // The service draws with the stroke width of the map's level.
    void setLevel(int level)
    {
        platform::MapView map(QRect(0, 0, 320, 413));
        map.setZoomLevel(level);
        // The service takes its zoom level from the map, and the assertion confirms that it did.
        service->freshScreenCoordinateRangeWithmapView(&map);
        ASSERT_EQ(service->zoomLevel(), level);
    }
    void putVector(const QByteArray &text) { ASSERT_TRUE(writeText(service->vectorFilePath(kKey), text)); }
    void putStatus(const QByteArray &text) { ASSERT_TRUE(writeText(service->statusFilePath(), text)); }
    // Drawn off the main thread: done once the service has installed it.
    void draw()
    {
        // The coloured path is where a recoloured tile is written; waitUntil polls until the
        // service stops drawing, and the assertion fails the test if it never does.
        service->Drawing(kKey, service->colouredImagePath(kKey));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isDrawing(); }));
    }
    QImage shownImage()
    {
        const auto overlay = delegate.overlayFor(kKey);
        // The image is converted to straight RGBA so that pixelColor reports unpremultiplied
        // alpha; with no overlay for the key, the result is a null image.
        return overlay ? QImage(overlay->imagePath()).convertToFormat(QImage::Format_RGBA8888) : QImage();
    }
    // Sum of alpha across a row, in fully covered pixels.
    static double coverage(const QImage &image, int row)
    {
        // A 2-pixel vertical stroke at alpha 0.8 sums to about 1.6, so dividing by 0.8 recovers
        // the stroke width.
        double sum = 0;
        for (int x = 0; x < image.width(); ++x)
            sum += image.pixelColor(x, row).alphaF();
        return sum;
    }
};

TEST_F(TileRendering, NorthEdgeRoadIsInTheBottomRowAndShowsOnTopOfTheMap)
{
    setLevel(12);
    // The road runs along a parallel 0.0002 degrees south of the north edge, from beyond the west
    // edge to beyond the east edge, so it spans the whole width.
    const QString road = QStringLiteral("#R1;%1,%2,%3,%2").arg(num(W - 0.01), num(N - 0.0002), num(E + 0.01));
    putVector(vectorText(road));
    draw();
    ASSERT_EQ(delegate.overlays.size(), 1);
    const auto overlay = delegate.overlays[0];
    // With no status file the overlay shows the base image.
    EXPECT_EQ(overlay->imagePath(), service->baseImagePath(kKey)); // no status yet: green
    const QImage tile = shownImage();
    ASSERT_EQ(tile.size(), QSize(150, 150));
    // In the tile image the north edge is the bottom row 149, so the road fills more than 100 of
    // that row's 150 pixels and none of rows 0 or 75.
    EXPECT_GT(coverage(tile, 149), 100);
    EXPECT_EQ(coverage(tile, 0), 0);
    EXPECT_EQ(coverage(tile, 75), 0);

    // On the map the same road runs along the tile's north edge.
    platform::MapView map(QRect(0, 0, 320, 413));
    struct Views : platform::MapViewDelegate {
        std::unique_ptr<platform::OverlayView> viewForOverlay(platform::MapView *,
                                                              const std::shared_ptr<platform::Overlay> &o) override
        {
            // Only tile overlays get a view; any other overlay gets none.
            auto tileOverlay = std::dynamic_pointer_cast<QRVTmcImageOverlay>(o);
            return tileOverlay ? QRVTmcImageOverlayView::initWithOverlay(tileOverlay) : nullptr;
        }
    } views;
    map.setDelegate(&views);
    map.setZoomLevel(12);
    // Centring on the overlay keeps the whole tile on the 320 by 413 screen; rectForMapRect then
    // gives its screen rectangle.
    map.setCenterCoordinate(overlay->coordinate());
    map.addOverlay(overlay);
    const QImage shot = map.grab().toImage();
    const QRectF rect = map.rectForMapRect(overlay->boundingMapRect());
    auto greenAt = [&](double y) {
        const QColor c = shot.pixelColor(int(rect.center().x()), int(y));
        // A pixel counts as road only where green exceeds red by more than 60.
        return c.green() > c.red() + 60;
    };
    // On screen the road appears at the top of the rectangle, so the view shows the image's bottom
    // row along the tile's north edge.
    EXPECT_TRUE(greenAt(rect.top() + 0.5));
    EXPECT_FALSE(greenAt(rect.bottom() - 1.5));
    EXPECT_FALSE(greenAt(rect.center().y()));
    // views is destroyed before map, so the map's delegate is cleared before it.
    map.setDelegate(nullptr);
}

TEST_F(TileRendering, StrokeWidthFollowsTheZoomLevel)
{
    // Expected stroke widths: 2 pixels up to level 14, 3 at 15 and 16, 4 at 17 and 5 at 18.
    const std::pair<int, double> widths[] = {{10, 2}, {12, 2}, {14, 2}, {15, 3}, {16, 3}, {17, 4}, {18, 5}};
    for (auto [level, width] : widths) {
        // A coloured tile that already exists is shown as it is, so both images and the overlays
        // are removed before each level draws afresh.
        QFile::remove(service->baseImagePath(kKey));
        QFile::remove(service->colouredImagePath(kKey));
        delegate.overlays.clear();
        setLevel(level);
        putVector(vectorText(verticalRoad(QStringLiteral("R1"), 75.0)));
        draw();
        const QImage tile = shownImage();
        ASSERT_FALSE(tile.isNull()) << "level " << level;
        // Base strokes are green at alpha 0.8.
        EXPECT_NEAR(coverage(tile, 75) / 0.8, width, 0.15) << "level " << level;
    }
}

TEST_F(TileRendering, ColoursByLevel)
{
    setLevel(14);
    // The four roads cross row 75 at columns 20, 55, 90 and 125.
    putVector(vectorText(verticalRoad("R1", 20) + verticalRoad("R2", 55) + verticalRoad("R3", 90)
                         + verticalRoad("R4", 125)));
    // R2 twice: the later line wins. A line of one field is skipped. The last
    // line has no CR LF and is not read, so R4 stays green.
    putStatus("R1,A,extra\r\nR2,A\r\nlonely\r\nR2,B\r\nR3,C\r\nR4,A");
    draw();
    const auto overlay = delegate.overlayFor(kKey);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->imagePath(), service->colouredImagePath(kKey));
    const QImage tile = shownImage();
    auto colourAt = [&](int column) { return tile.pixelColor(column, 75); };
    // A is drawn red; B and C are both amber, as R2 (last B) and R3 (C) show; unlisted roads keep
    // the base green at alpha 204, which is 0.8 × 255.
    const QColor red(221, 62, 30, 255), amber(233, 184, 36, 255), green(76, 201, 76, 204);
    // The 2-pixel stroke centred on column 20 covers columns 19 and 20, which is why 54, 89 and
    // 124 are also checked one column left of their roads.
    EXPECT_TRUE(sameColour(colourAt(19), red));
    EXPECT_TRUE(sameColour(colourAt(20), red));
    EXPECT_TRUE(sameColour(colourAt(54), amber));
    EXPECT_TRUE(sameColour(colourAt(89), amber));
    EXPECT_TRUE(sameColour(colourAt(124), green));
    // Column 40 lies between roads and stays transparent.
    EXPECT_EQ(colourAt(40).alpha(), 0);
    // The base stays green for good.
    const QImage base = QImage(service->baseImagePath(kKey)).convertToFormat(QImage::Format_RGBA8888);
    EXPECT_TRUE(sameColour(base.pixelColor(20, 75), green));
}

TEST_F(TileRendering, UnlistedRoadsShowTheBaseTile)
{
    setLevel(13);
    putVector(vectorText(verticalRoad("R1", 20)));
    // The status names only R9, so no drawn road changes colour: no coloured file is written, yet
    // the tile still counts as published.
    putStatus("R9,A\r\n");
    draw();
    ASSERT_TRUE(delegate.overlayFor(kKey));
    EXPECT_EQ(delegate.overlayFor(kKey)->imagePath(), service->baseImagePath(kKey));
    EXPECT_FALSE(QFile::exists(service->colouredImagePath(kKey)));
    EXPECT_TRUE(service->publishedTiles().contains(kKey));
}

TEST_F(TileRendering, RoadsThatDrawNothing)
{
    setLevel(13);
    const double lon = lonAtColumn(75);
    // R1 has no points, R2 has one point, R3 has one point and a lone number, "norecord" has no
    // ';', and R4's two points are not finite; none of them leaves a stroke.
    putVector(vectorText(QStringLiteral("#R1;#R2;%1,%2#R3;%1,%2,%1#norecord#R4;nan,inf,nan,26.1").arg(num(lon), num(26.08))));
    draw();
    const QImage tile = shownImage();
    ASSERT_FALSE(tile.isNull());
    for (int y = 0; y < 150; ++y)
        ASSERT_EQ(coverage(tile, y), 0) << "row " << y;
}

TEST_F(TileRendering, NonFinitePointsAreSkippedNotDrawn)
{
    setLevel(13);
    const double lon = lonAtColumn(75);
    // The nan and infinite pairs are skipped, leaving the same two-point vertical road, hence a
    // width of about 2.
    putVector(vectorText(QStringLiteral("#R1;%1,%2,nan,26.07,%1,%3,inf,-inf").arg(num(lon), num(S + 0.005), num(N - 0.005))));
    draw();
    const QImage tile = shownImage();
    EXPECT_NEAR(coverage(tile, 75) / 0.8, 2.0, 0.15);
    // Text up to the first '#' is the header; from "1,2,nan,3,4,5,6" the pair (nan,3) is dropped
    // and the lone 6 is left over.
    const auto roads = tmctext::parseRoads(QStringLiteral("b#R1;1,2,nan,3,4,5,6"));
    ASSERT_EQ(roads.size(), 1);
    EXPECT_EQ(roads[0].points, (QList<QPointF>{{1, 2}, {4, 5}}));
}

// A longitude of 1e308 projects beyond any number: the point is left out
// before the painter sees it. A point hundreds of thousands of pixels away
// (the pole) is drawn only as far as the tile shows: the same pixels as a
// road that ends just past the tile's edge.
TEST_F(TileRendering, PointsBeyondAnyNumberAreRefusedAndFarOnesDrawnOnlyWhereTheTileShows)
{
    setLevel(13);
    const double lon = lonAtColumn(75);
    // Both points at ±1e308 longitude are counted as refused, and the two remaining points draw
    // the usual vertical road at column 75.
    putVector(vectorText(QStringLiteral("#R1;%1,%2,1e308,26.08,-1e308,26.08,%1,%3").arg(num(lon), num(S + 0.005), num(N - 0.005))));
    draw();
    EXPECT_EQ(service->refusedPoints(), 2);
    EXPECT_NEAR(coverage(shownImage(), 75) / 0.8, 2.0, 0.15);

    // Each call clears the overlays and the base image so the road at column 40, running north
    // from 26.08, is drawn afresh.
    auto drawnRoad = [&](double northEnd) {
        delegate.overlays.clear();
        QFile::remove(service->baseImagePath(kKey));
        putVector(vectorText(QStringLiteral("#R1;%1,%2,%1,%3").arg(num(lonAtColumn(40)), num(26.08), num(northEnd))));
        draw();
        return shownImage();
    };
    const QImage toThePole = drawnRoad(1e308);
    // The count still stands at the 2 of the earlier draw, so the far northern point is not
    // refused.
    EXPECT_EQ(service->refusedPoints(), 2);
    // The same line, ending where it has left the tile for good.
    const QImage pastTheEdge = drawnRoad(N + 0.02);
    ASSERT_EQ(toThePole.size(), QSize(150, 150));
    int drawn = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x) {
            drawn += toThePole.pixelColor(x, y).alpha() > 0;
            // Every pixel, drawn or empty, matches the road that simply leaves past the edge.
            ASSERT_TRUE(sameColour(toThePole.pixelColor(x, y), pastTheEdge.pixelColor(x, y))) << x << "," << y;
        }
    EXPECT_GT(drawn, 100);
}

// A tile of more points than a tile is drawn with is not drawn, and the log
// says why; its cached text goes, to be fetched again.
TEST_F(TileRendering, ATileOfTooManyPointsIsNotDrawnAndTheLogSaysWhy)
{
    QStringList logged;
    platform::Log::setWatcher([&](const QString &line) { logged << line; });
    setLevel(13);
    // A tile at exactly kMaxTilePoints points is drawn; one point more is not.
    for (const qsizetype points : {tmctext::kMaxTilePoints, tmctext::kMaxTilePoints + 1}) {
        SCOPED_TRACE(points);
        delegate.overlays.clear();
        logged.clear();
        QString road = QStringLiteral("#R1;");
        for (qsizetype i = 0; i < points; ++i)
            road += QStringLiteral("%1%2,%3").arg(i ? "," : "", num(lonAtColumn(75)), num(S + (N - S) * double(i) / double(points)));
        putVector(vectorText(road));
        EXPECT_EQ(tmctext::pointCount(vectorText(road)), points);
        draw();
        const bool fits = points <= tmctext::kMaxTilePoints;
        EXPECT_EQ(delegate.overlays.size(), fits ? 1 : 0);
        // A tile that is not drawn loses its vector file, so it will be fetched again.
        EXPECT_EQ(QFile::exists(service->vectorFilePath(kKey)), fits);
        EXPECT_EQ(logged.filter(QStringLiteral("holds %1 points, more than the %2 a tile is drawn with")
                                    .arg(points)
                                    .arg(tmctext::kMaxTilePoints))
                      .size(),
                  fits ? 0 : 1);
    }
    // The watcher captures logged by reference, so it is cleared before logged goes out of scope.
    platform::Log::setWatcher({});
}

// Roads whose length where they show passes what a tile is drawn with are
// not drawn, however few their points (the painter's time follows the
// length), and the log says why; the cached text goes, to be fetched again.
TEST_F(TileRendering, ATileOfTooLongRoadsIsNotDrawnAndTheLogSaysWhy)
{
    QStringList logged;
    platform::Log::setWatcher([&](const QString &line) { logged << line; });
    setLevel(13);
    // Along a parallel from column 15 to 135: 120 pixels each.
    auto acrossRoads = [](int count) {
        QString roads;
        for (int i = 0; i < count; ++i)
            roads += QStringLiteral("#R%1;%2,%3,%4,%3")
                         .arg(i)
                         .arg(num(lonAtColumn(15)), num(S + (N - S) * (i + 1) / (count + 1)), num(lonAtColumn(135)));
        return roads;
    };
    // fitting is how many 120-pixel roads fit in kMaxDrawnLength; one fewer stays within it and
    // one more passes it.
    const int fitting = int(QRVTmcServiceController::kMaxDrawnLength / 120.0);
    // Corner to corner with a point no position has in between, over and over.
    QString diagonals;
    for (int i = 0; i < 1280; ++i)
        diagonals += QStringLiteral("#N%1;%2,%3,1e308,26.05,%4,%5").arg(i).arg(num(W), num(S), num(E), num(N));
    const struct {
        const char *name;
        QString roads;
        bool fits;
    } cases[] = {
        {"just within", acrossRoads(fitting - 1), true},
        {"just beyond", acrossRoads(fitting + 1), false},
        {"1,280 diagonals", diagonals, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        delegate.overlays.clear();
        logged.clear();
        putVector(vectorText(c.roads));
        // Every case stays within the point limit, so any refusal comes from length alone.
        ASSERT_LE(tmctext::pointCount(vectorText(c.roads)), tmctext::kMaxTilePoints);
        draw();
        EXPECT_EQ(delegate.overlays.size(), c.fits ? 1 : 0);
        EXPECT_EQ(QFile::exists(service->vectorFilePath(kKey)), c.fits);
        // A tile refused for length gets no base image either.
        EXPECT_EQ(QFile::exists(service->baseImagePath(kKey)), c.fits);
        EXPECT_EQ(logged.filter(QStringLiteral("The road tile %1 has roads").arg(kKey))
                      .filter(QStringLiteral("more than the %1 a tile is drawn with")
                                  .arg(qint64(QRVTmcServiceController::kMaxDrawnLength)))
                      .size(),
                  c.fits ? 0 : 1);
        // The base image is removed so that the next case draws afresh.
        QFile::remove(service->baseImagePath(kKey));
    }
    platform::Log::setWatcher({});
}

TEST_F(TileRendering, BadBoxesAreNeverDrawn)
{
    setLevel(13);
    // Cases: a box of three fields, west east of east, a nan field, empty text, and bytes that are
    // not UTF-8.
    for (const QByteArray &text : {QByteArray("119.27|26.12|119.36#R1;119.3,26.05,119.3,26.1#"),
                                  QByteArray("119.36|26.12|119.27|26.04#R1;119.3,26.05,119.3,26.1#"),
                                  QByteArray("nan|26.12|119.36|26.04#"), QByteArray(""),
                                  QByteArray("\xff\xfe|||")}) {
        putVector(text);
        draw();
        EXPECT_TRUE(delegate.overlays.isEmpty()) << text.constData();
        EXPECT_FALSE(QFile::exists(service->baseImagePath(kKey)));
    }
    // A key without its three parts is not drawn either.
    service->Drawing(QStringLiteral("x=1&y=2"), service->colouredImagePath(QStringLiteral("x=1&y=2")));
    EXPECT_TRUE(delegate.overlays.isEmpty());
}

TEST_F(TileRendering, NothingIsDrawnWhileTheMapMoves)
{
    setLevel(13);
    putVector(vectorText(verticalRoad("R1", 20)));
    // Once the map is marked as moving, Drawing makes no overlay and writes no base file.
    service->mapViewWillChange(nullptr);
    draw();
    EXPECT_TRUE(delegate.overlays.isEmpty());
    EXPECT_FALSE(QFile::exists(service->baseImagePath(kKey)));
}

TEST_F(TileRendering, ExistingColouredTileIsShownAsItIs)
{
    setLevel(13);
    putVector(vectorText(verticalRoad("R1", 20)));
    QImage marker(150, 150, QImage::Format_RGBA8888);
    marker.fill(Qt::blue);
    // A coloured file already on disk is shown unchanged, and no base image is drawn.
    ASSERT_TRUE(marker.save(service->colouredImagePath(kKey)));
    draw();
    ASSERT_TRUE(delegate.overlayFor(kKey));
    EXPECT_EQ(delegate.overlayFor(kKey)->imagePath(), service->colouredImagePath(kKey));
    EXPECT_EQ(shownImage().pixelColor(75, 75), QColor(Qt::blue));
    EXPECT_FALSE(QFile::exists(service->baseImagePath(kKey)));
}

TEST_F(TileRendering, DamagedBaseTileIsRenderedAgain)
{
    setLevel(13);
    putVector(vectorText(verticalRoad("R1", 20)));
    putStatus("R1,A\r\n");
    // The base file is unreadable, so drawing renders it again; the coloured tile shows R1 red and
    // the base becomes a readable image.
    ASSERT_TRUE(writeText(service->baseImagePath(kKey), "not a png"));
    draw();
    ASSERT_TRUE(delegate.overlayFor(kKey));
    EXPECT_TRUE(sameColour(shownImage().pixelColor(20, 75), QColor(221, 62, 30)));
    EXPECT_FALSE(QImage(service->baseImagePath(kKey)).isNull());
}

TEST(TmcOverlay, BoxAndBoundingRect)
{
    // Arguments are the south-west corner, the north-east corner, the centre and the image path,
    // each coordinate given latitude first.
    const auto overlay = QRVTmcImageOverlay::initCoordinateWithmin({26.04, 119.27}, {26.12, 119.36}, {26.08, 119.315},
                                                                   QStringLiteral("/tmp/x.png"));
    // originUpper pairs the north latitude with the west longitude, and originLower pairs the
    // south latitude with the east longitude.
    EXPECT_EQ(overlay->originUpper(), (GeoCoordinate{26.12, 119.27}));
    EXPECT_EQ(overlay->originLower(), (GeoCoordinate{26.04, 119.36}));
    EXPECT_EQ(overlay->coordinate(), (GeoCoordinate{26.08, 119.315}));
    const platform::MapPoint p1 = platform::mapPointForCoordinate({26.12, 119.27});
    const platform::MapPoint p2 = platform::mapPointForCoordinate({26.04, 119.36});
    const platform::MapRect r = overlay->boundingMapRect();
    // Map y grows southward, so the size from the north-west corner to the south-east corner is
    // positive on both axes.
    EXPECT_EQ(r.origin, p1);
    EXPECT_DOUBLE_EQ(r.size.width, p2.x - p1.x);
    EXPECT_DOUBLE_EQ(r.size.height, p2.y - p1.y);
    EXPECT_GT(r.size.width, 0);
    EXPECT_GT(r.size.height, 0);
}

TEST_F(TileRendering, OverlayViewReadsItsFileOnEveryDraw)
{
    const QString path = documents.filePath(QStringLiteral("tile.png"));
    QImage image(150, 150, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    for (int x = 0; x < 150; ++x)
        image.setPixelColor(x, 149, Qt::red); // bottom row = north edge
    ASSERT_TRUE(image.save(path));
    const auto overlay = QRVTmcImageOverlay::initCoordinateWithmin({S, W}, {N, E}, {(S + N) / 2, (W + E) / 2}, path);
    QRVTmcImageOverlayView view(overlay);
    platform::MapView map(QRect(0, 0, 320, 413));
    map.setZoomLevel(12);
    map.setCenterCoordinate(overlay->coordinate());

    // Through the map, as the map screen shows it; whatever part is redrawn,
    // the whole image fills the whole rectangle.
    struct Views : platform::MapViewDelegate {
        std::unique_ptr<platform::OverlayView> viewForOverlay(platform::MapView *,
                                                              const std::shared_ptr<platform::Overlay> &o) override
        {
            return QRVTmcImageOverlayView::initWithOverlay(std::dynamic_pointer_cast<QRVTmcImageOverlay>(o));
        }
    } views;
    map.setDelegate(&views);
    map.addOverlay(overlay);
    const QRectF rect = map.rectForMapRect(overlay->boundingMapRect());
    QImage shot = map.grab().toImage();
    // The image's red bottom row appears at the top of the screen rectangle and not at its bottom.
    EXPECT_EQ(shot.pixelColor(int(rect.center().x()), int(rect.top() + 0.5)), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(int(rect.center().x()), int(rect.bottom() - 1)), QColor(Qt::red));

    QFile::remove(path);
    // After the file is removed the next grab shows no red, so the view reads the file on each
    // draw; tmcImage gives no value for a missing path.
    shot = map.grab().toImage();
    EXPECT_NE(shot.pixelColor(int(rect.center().x()), int(rect.top() + 0.5)), QColor(Qt::red));
    EXPECT_FALSE(QRVTmcImageOverlayView::tmcImage(path).has_value());
    map.setDelegate(nullptr);
}

TEST(TmcSurface, ZeroedPremultipliedOverTheCallersBuffer)
{
    std::vector<uchar> buffer(10, 0xAB);
    // The 10-byte buffer is resized to 150 × 150 × 4 = 90,000 bytes and zeroed, and the image
    // draws straight into it at 600 bytes per line; a zero or negative side gives no surface.
    const auto surface = QRVTmcServiceController::CGContextRefMyCreateBitmapContext(buffer, 150, 150);
    ASSERT_TRUE(surface);
    EXPECT_EQ(buffer.size(), size_t(150 * 150 * 4));
    EXPECT_EQ(surface->constBits(), buffer.data());
    EXPECT_EQ(surface->format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(surface->bytesPerLine(), 600);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uchar b) { return b == 0; }));
    EXPECT_FALSE(QRVTmcServiceController::CGContextRefMyCreateBitmapContext(buffer, 0, 150));
    EXPECT_FALSE(QRVTmcServiceController::CGContextRefMyCreateBitmapContext(buffer, 150, -1));
}

TEST(TmcText, StatusAndUsability)
{
    const auto levels = tmctext::parseStatus(QStringLiteral("R17,A\r\nR18,B\r\n"));
    EXPECT_EQ(levels.value("R17"), "A");
    EXPECT_EQ(levels.value("R18"), "B");
    // Only lines ending in CR LF are read, so a lone "R17,A" gives no levels.
    EXPECT_TRUE(tmctext::parseStatus(QStringLiteral("R17,A")).isEmpty());
    const struct {
        QByteArray body;
        bool usable;
    } statuses[] = {
        {"R17,A\r\n", true},
        // A city without jams: no roads at all, or one line without CR LF.
        {"", true},
        {"\r\n", true},
        {"R17,A", true},
        // A reply cut off after complete lines.
        {"R17,A\r\nR1", true},
        {"<html><body>500</body></html>\r\n", false},
        {"no status here", false},
        {"R17,A\r\nnot a road\r\nR18,B\r\n", false},
        {"R1,\xff\xfe\r\n", false},
    };
    // An empty body, a lone CR LF, one unterminated line or a cut-off tail still count as usable;
    // HTML, a line with no comma, a stray line among roads or bytes that are not UTF-8 do not.
    for (const auto &c : statuses)
        EXPECT_EQ(tmctext::isUsableStatus(c.body), c.usable) << c.body.toStdString();
    // A usable vector tile needs four finite box fields, with west less than east.
    EXPECT_TRUE(tmctext::isUsableVectorTile("119.27|26.12|119.36|26.04#R17;119.28,26.05#"));
    EXPECT_FALSE(tmctext::isUsableVectorTile(""));
    EXPECT_FALSE(tmctext::isUsableVectorTile("119.27|26.12|119.36#"));
    EXPECT_FALSE(tmctext::isUsableVectorTile("nan|inf|119.36|-inf#"));
    EXPECT_FALSE(tmctext::isUsableVectorTile("119.36|26.12|119.27|26.04#"));
    // A field that is no number reads as 0 when drawing.
    EXPECT_EQ(tmctext::parseBox(QStringLiteral("a|26.12|119.36|26.04"))->west, 0.0);
}

TEST(TmcImages, AddImageDrawsAOverBAt20)
{
    QImage a(10, 10, QImage::Format_RGBA8888);
    a.fill(Qt::red);
    QImage b(50, 40, QImage::Format_RGBA8888);
    b.fill(Qt::blue);
    // The output takes b's size; pixel (5,5) shows b, and (25,25) falls inside the 10 by 10 a
    // placed over it at 20, 20.
    const QImage out = QRVTmcServiceController::addImage(a, b);
    EXPECT_EQ(out.size(), QSize(50, 40));
    EXPECT_EQ(out.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(25, 25), QColor(Qt::red));
}

} // namespace
