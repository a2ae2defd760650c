#include "map/traffic/TmcTileDrawing.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace tmcdraw {

namespace {

// Single-precision components, as the tile colours were always defined.
const QColor kBaseColour = QColor::fromRgbF(0.298039f, 0.788235f, 0.298039f, 0.8f);
const QColor kJamColour = QColor::fromRgbF(0.866667f, 0.243137f, 0.117646f, 1.0f);
const QColor kSlowColour = QColor::fromRgbF(0.913725f, 0.721568f, 0.141176f, 1.0f);

// Qt maps PNG quality 80 to zlib level 1: about the size of the default
// level and several times faster to write.
constexpr int kPngQuality = 80;

// How far past the tile's edges a stroke is still drawn: wider than the
// widest stroke's mitred corner, so that what shows is the same.
constexpr double kClipMargin = 32.0;

// The part of the segment near the tile (Liang-Barsky); false when none is.
// A point hundreds of thousands of pixels away (a road to the pole, a
// coordinate that reads as 0) would have the rasteriser cover that distance,
// tens of milliseconds a stroke.
bool clipToView(QPointF &from, QPointF &to, double width, double height)
{
    const double x0 = from.x(), y0 = from.y();
    const double dx = to.x() - x0, dy = to.y() - y0;
    double enter = 0.0, leave = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + kClipMargin, width + kClipMargin - x0, y0 + kClipMargin, height + kClipMargin - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    if (leave < 1.0)
        to = QPointF(x0 + leave * dx, y0 + leave * dy);
    if (enter > 0.0)
        from = QPointF(x0 + enter * dx, y0 + enter * dy);
    return true;
}

QPen roadPen(const QColor &colour, double width)
{
    QPen pen(colour, width);
    // The drawing layer's defaults the tiles were designed with: butt ends,
    // mitred corners with a miter limit of 10 line widths (Qt counts half widths).
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(5.0);
    return pen;
}

// Where a tile's roads land on its surface, and how they are cut to it.
struct TileProjection {
    double w = 0, h = 0;
    platform::MapPoint a;
    double dx = 0, dy = 0;

    TileProjection(double width, double height, const platform::GeoCoordinate &southWest,
                   const platform::GeoCoordinate &northEast)
        : w(width),
          h(height),
          a(platform::mapPointForCoordinate({northEast.latitude, southWest.longitude}))
    {
        const platform::MapPoint b = platform::mapPointForCoordinate({southWest.latitude, northEast.longitude});
        dx = b.x - a.x;
        dy = b.y - a.y;
    }
    bool isDrawable() const { return dx > 0.0 && dy > 0.0; }

    // The road's segments as they are stroked, cut to the tile: onSegment(from,
    // to, continues) with continues when from is where the last one ended.
    // Returns the points left out: their position projects beyond any number.
    template <typename OnSegment>
    qsizetype forEachSegment(const tmctext::Road &road, OnSegment &&onSegment) const
    {
        qsizetype refused = 0;
        std::optional<QPointF> previous;
        std::optional<QPointF> penAt;
        for (const QPointF &point : road.points) {
            const platform::MapPoint p = platform::mapPointForCoordinate({point.y(), point.x()});
            const QPointF pixel(float(w * (p.x - a.x) / dx), float(h * (p.y - a.y) / dy));
            // A longitude such as 1e308 projects beyond any number.
            if (!std::isfinite(pixel.x()) || !std::isfinite(pixel.y())) {
                ++refused;
                continue;
            }
            if (previous) {
                QPointF from = *previous;
                QPointF to = pixel;
                if (clipToView(from, to, w, h)) {
                    onSegment(from, to, from == penAt);
                    penAt = to;
                }
            }
            previous = pixel;
        }
        return refused;
    }
};

} // namespace

double strokeWidthForLevel(int level)
{
    switch (level) {
    case 18:
        return 5.0;
    case 17:
        return 4.0;
    case 16:
    case 15:
        return 3.0;
    default:
        return 2.0;
    }
}

std::optional<QImage> createSurface(std::vector<uchar> &buffer, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
        std::fputs("Contextnotcreated!", stderr);
        return std::nullopt;
    }
    try {
        buffer.assign(size_t(width) * size_t(height) * 4, 0);
    } catch (const std::bad_alloc &) {
        std::fputs("Memorynotallocated!", stderr);
        return std::nullopt;
    }
    QImage surface(buffer.data(), width, height, width * 4, QImage::Format_RGBA8888_Premultiplied);
    if (surface.isNull()) {
        buffer.clear();
        std::fputs("Contextnotcreated!", stderr);
        return std::nullopt;
    }
    return surface;
}

double drawnLength(const QList<tmctext::Road> &roads, const platform::GeoCoordinate &southWest,
                   const platform::GeoCoordinate &northEast)
{
    const TileProjection projection(kTileSize, kTileSize, southWest, northEast);
    if (!projection.isDrawable())
        return 0.0; // nothing of it is drawn
    double length = 0.0;
    for (const tmctext::Road &road : roads)
        projection.forEachSegment(road, [&](const QPointF &from, const QPointF &to, bool) {
            length += std::hypot(to.x() - from.x(), to.y() - from.y());
        });
    return length;
}

Strokes drawRoads(QImage &surface, const QList<tmctext::Road> &roads, const platform::GeoCoordinate &southWest,
                  const platform::GeoCoordinate &northEast, int zoomLevel, const Levels *levels)
{
    Strokes strokes;
    const TileProjection projection(surface.width(), surface.height(), southWest, northEast);
    if (!projection.isDrawable() || (levels && levels->isEmpty()))
        return strokes;

    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    // The surface's origin is its bottom-left corner with y growing upward, so
    // the tile's north edge lands in the stored image's bottom row (the
    // overlay view turns it north-up again).
    painter.setTransform(QTransform(1, 0, 0, -1, 0, projection.h));
    painter.setBrush(Qt::NoBrush); // the fill is transparent white: only strokes show
    const double width = strokeWidthForLevel(zoomLevel);
    if (!levels)
        painter.setPen(roadPen(kBaseColour, width));

    for (const tmctext::Road &road : roads) {
        if (levels) {
            const auto level = levels->constFind(road.id);
            if (level == levels->constEnd())
                continue;
            painter.setPen(roadPen(*level == QLatin1String("A") ? kJamColour : kSlowColour, width));
            strokes.coloured = true;
        }
        QPainterPath path;
        strokes.refusedPoints += projection.forEachSegment(road, [&](const QPointF &from, const QPointF &to,
                                                                     bool continues) {
            if (!continues)
                path.moveTo(from);
            path.lineTo(to);
        });
        painter.drawPath(path);
    }
    return strokes;
}

std::optional<QByteArray> encodePng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", kPngQuality))
        return std::nullopt;
    return bytes;
}

} // namespace tmcdraw
