/*
 * Draws one 256 x 256 Web Mercator map tile for zoom z and tile x, y as a QImage. TileFrame turns
 * longitude and latitude into the tile's pixels; every shape comes from fixed tables built once,
 * plus the roads and places of the traffic and geocoder modules. Painting order matters because
 * each layer covers the one before: land, then sea with Taiwan cut out, areas, rivers, road
 * casings, road fills, and finally labels chosen by zoom. Shapes are derived deterministically, so
 * neighbouring tiles meet without seams.
 */
#include "tiles/BaseMapDrawing.h"

#include "geocoder/GeocoderServer.h"
#include "traffic/TrafficRoads.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <numbers>

namespace standin {

namespace {

const QColor kLand(0xF2, 0xEF, 0xE9);
const QColor kWater(0xAA, 0xD3, 0xDF);
const QColor kPark(0xCD, 0xEB, 0xB0);
const QColor kRoad(0xFF, 0xFF, 0xFF);
const QColor kRoadCasing(0xC9, 0xC1, 0xB3);
const QColor kLabel(0x33, 0x33, 0x33);
const QColor kDistrictLabel(0x6B, 0x63, 0x58);
const QColor kWaterLabel(0x3A, 0x6E, 0x8F);

constexpr double kEarthCircumference = 40075016.686;

// Where a longitude and latitude fall in the tile's pixels.
struct TileFrame {
    int z;
    int x;
    int y;
    double world;

    // world is the whole map's width in pixels at this zoom: 256 × 2^z, for example 262,144 at z =
    // 10.
    TileFrame(int z_, int x_, int y_) : z(z_), x(x_), y(y_), world(256.0 * std::ldexp(1.0, z_)) {}

    QPointF point(double longitude, double latitude) const
    {
        // Mercator's y grows without bound towards the poles, so latitude is clamped to the usual
        // ±85.05112878 where the map is square.
        const double lat = std::clamp(latitude, -85.05112878, 85.05112878);
        const double s = std::sin(lat * std::numbers::pi / 180.0);
        const double px = (longitude + 180.0) / 360.0 * world;
        const double py = (0.5 - std::log((1.0 + s) / (1.0 - s)) / (4.0 * std::numbers::pi)) * world;
        // Subtracting the tile's origin gives pixels relative to this tile; points elsewhere come
        // out negative or beyond 256, which the callers use to cull.
        return {px - x * 256.0, py - y * 256.0};
    }
    QPointF point(const QPointF &lonLat) const { return point(lonLat.x(), lonLat.y()); }
    // Pixels per metre on the ground at a latitude.
    double pixelsPerMetre(double latitude) const
    {
        // Worked number: at z = 10 and latitude 26, 262,144 / (40,075,016.686 × 0.8988) ≈ 0.0073
        // pixels a metre, so a 420-metre river is about 3 pixels wide.
        return world / (kEarthCircumference * std::cos(latitude * std::numbers::pi / 180.0));
    }
    QPolygonF polygon(const QList<QPointF> &lonLats) const
    {
        QPolygonF p;
        p.reserve(lonLats.size());
        for (const QPointF &ll : lonLats)
            p.append(point(ll));
        return p;
    }
};

// Closed outlines as (longitude, latitude): the sea off the coast of Zhejiang
// and Fujian, drawn coarsely, and Taiwan within it.
const QList<QPointF> &sea()
{
    static const QList<QPointF> outline = {
        {122.2, 33.0}, {121.9, 31.7}, {121.95, 30.9}, {121.3, 30.75}, {120.95, 30.45}, {121.2, 30.3},
        {121.6, 30.05}, {122.0, 29.9}, {121.9, 29.5}, {121.6, 29.0}, {121.45, 28.6}, {121.0, 28.1},
        {120.7, 27.6}, {120.35, 27.15}, {120.1, 26.8}, {119.85, 26.5}, {119.7, 26.25}, {119.62, 26.1},
        {119.68, 25.9}, {119.55, 25.6}, {119.2, 25.35}, {118.95, 25.1}, {118.78, 24.9}, {118.72, 24.8},
        {118.55, 24.6}, {118.2, 24.45}, {117.9, 24.35}, {117.6, 24.0}, {117.2, 23.6}, {116.8, 23.2},
        {116.5, 23.0}, {116.5, 21.0}, {126.0, 21.0}, {126.0, 33.0},
    };
    return outline;
}

const QList<QPointF> &taiwan()
{
    static const QList<QPointF> outline = {
        {120.1, 23.0}, {120.3, 22.5}, {120.75, 21.95}, {120.9, 22.35}, {121.4, 23.2}, {121.7, 24.2},
        {121.9, 24.95}, {121.55, 25.3}, {121.0, 25.05}, {120.7, 24.6}, {120.2, 23.8},
    };
    return outline;
}

struct River {
    QString name;
    double widthMetres;
    QList<QPointF> course;  // (longitude, latitude), upstream first
    QPointF labelAt;
};

const QList<River> &rivers()
{
    static const QList<River> list = {
        {QStringLiteral("闽江"), 420,
         {{118.95, 26.28}, {119.12, 26.16}, {119.22, 26.07}, {119.28, 26.045}, {119.33, 26.04}, {119.38, 26.035},
          {119.44, 26.02}, {119.5, 26.0}, {119.56, 26.03}, {119.62, 26.1}},
         {119.255, 26.052}},
        {QStringLiteral("晋江"), 260,
         {{118.35, 24.98}, {118.45, 24.93}, {118.55, 24.9}, {118.6, 24.885}, {118.65, 24.87}, {118.72, 24.84}},
         {118.57, 24.893}},
        {QStringLiteral("钱塘江"), 1500,
         {{120.05, 30.15}, {120.2, 30.2}, {120.35, 30.3}, {120.5, 30.35}, {120.7, 30.4}, {120.95, 30.45}},
         {120.45, 30.31}},
    };
    return list;
}

struct Area {
    QString name;  // empty: no label
    QColor colour;
    double latitude;
    double longitude;
    double radiusEastMetres;
    double radiusNorthMetres;
};

const QList<Area> &areas()
{
    static const QList<Area> list = {
        {QStringLiteral("西湖"), kWater, 26.0905, 119.2855, 380, 300},
        {QStringLiteral("左海"), kWater, 26.0985, 119.2745, 300, 220},
        {QStringLiteral("鼓山"), kPark, 26.062, 119.392, 2600, 1900},
        {QStringLiteral("温泉公园"), kPark, 26.0925, 119.3105, 280, 220},
        {QStringLiteral("清源山"), kPark, 24.958, 118.598, 2400, 1800},
        {QStringLiteral("南湖"), kWater, 30.746, 120.768, 700, 500},
        {QStringLiteral("东湖"), kWater, 30.004, 120.652, 600, 300},
        {QStringLiteral("会稽山"), kPark, 29.94, 120.6, 3200, 2200},
    };
    return list;
}

QPolygonF ellipse(const TileFrame &frame, const Area &area)
{
    const QPointF centre = frame.point(area.longitude, area.latitude);
    const double ppm = frame.pixelsPerMetre(area.latitude);
    QPolygonF shape;
    for (int i = 0; i < 48; ++i) {
        // 48 points around the ellipse; y takes minus sin because pixel y grows southwards, so
        // north stays up.
        const double t = i * 2 * std::numbers::pi / 48;
        // A little unevenness, so that it looks drawn by hand.
        const double wobble = 1.0 + 0.08 * std::sin(3 * t + area.latitude);
        shape.append(centre
                     + QPointF(std::cos(t) * area.radiusEastMetres, -std::sin(t) * area.radiusNorthMetres) * ppm
                         * wobble);
    }
    return shape;
}

double roadWidth(int z)
{
    static const double widths[] = {1.0, 1.4, 2.0, 3.0, 4.5, 6.5, 9.0, 12.0, 16.0, 20.0};
    // No roads below zoom 10; z = 10 gives 1.0 pixel and any zoom from 19 up reuses the last
    // width, 20.0.
    return z < 10 ? 0.0 : widths[std::min(z - 10, 9)];
}

// A label with a light halo, centred on the point.
void drawLabel(QPainter &p, const QString &text, const QPointF &at, const QFont &font, const QColor &colour)
{
    // The test area is wider than the tile, so a label centred on a neighbouring tile but
    // overhanging this one is drawn here too and the two halves meet.
    const QRectF tile(-256, -64, 768, 384);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    path.translate(at - box.center());
    if (!tile.intersects(path.boundingRect()))
        return;
    // The halo is stroked first and the text filled over it, so only its outer edge shows.
    p.strokePath(path, QPen(QColor(255, 255, 255, 220), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, colour);
}

QFont labelFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

QImage drawBaseMapTile(int z, int x, int y)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(kLand);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const TileFrame frame(z, x, y);
    const QRectF tile(0, 0, 256, 256);

    // Water and parks.
    QPainterPath water;
    water.addPolygon(frame.polygon(sea()));
    QPainterPath island;
    island.addPolygon(frame.polygon(taiwan()));
    // The island is subtracted rather than painted over the sea, so it keeps the land colour
    // already filled.
    p.fillPath(water.subtracted(island), kWater);
    for (const Area &area : areas()) {
        const QPolygonF shape = ellipse(frame, area);
        // Areas wholly off the tile are skipped; the pen is cleared so their edges get no outline.
        if (!shape.boundingRect().intersects(tile))
            continue;
        p.setPen(Qt::NoPen);
        p.setBrush(area.colour);
        p.drawPolygon(shape);
    }
    for (const River &river : rivers()) {
        const QPolygonF course = frame.polygon(river.course);
        // Width is measured at the first point's latitude and kept at least 1.2 pixels, so rivers
        // stay visible from afar; the cull below grows the bounds by that width so that a river
        // whose edge only grazes the tile is still drawn.
        const double width = std::max(1.2, river.widthMetres * frame.pixelsPerMetre(river.course.first().y()));
        if (!course.boundingRect().adjusted(-width, -width, width, width).intersects(tile))
            continue;
        p.setPen(QPen(kWater, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(course);
    }

    // The road network, casings first so that crossings join.
    const double width = roadWidth(z);
    if (width > 0) {
        // The visible roads are gathered once so that both passes draw the same list.
        QList<QPolygonF> visible;
        for (const auto &road : standin::traffic::roads()) {
            const QPolygonF line = frame.polygon(road.points);
            if (line.boundingRect().adjusted(-width, -width, width, width).intersects(tile))
                visible.append(line);
        }
        p.setBrush(Qt::NoBrush);
        // The casing is two pixels wider, a one-pixel border on each side; drawing all casings
        // before any fill lets the fills cover casings where roads cross.
        p.setPen(QPen(kRoadCasing, width + 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const QPolygonF &line : visible)
            p.drawPolyline(line);
        p.setPen(QPen(kRoad, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const QPolygonF &line : visible)
            p.drawPolyline(line);
    }

    // Names: cities from afar, districts, lakes, parks and rivers from close by.
    if (z >= 12) {
        // Parks are named from zoom 12, lakes only from 13; everything not water gets the green
        // label colour.
        for (const Area &area : areas())
            if (z >= 13 || area.colour == kPark)
                drawLabel(p, area.name, frame.point(area.longitude, area.latitude), labelFont(12, false),
                          area.colour == kWater ? kWaterLabel : QColor(0x4A, 0x7A, 0x2E));
        for (const River &river : rivers())
            drawLabel(p, river.name, frame.point(river.labelAt), labelFont(13, false), kWaterLabel);
    }
    for (const auto &place : GeocoderServer::places()) {
        const QPointF at = frame.point(place.longitude, place.latitude);
        if (place.isCity && z >= 5 && z <= 12) {
            // Worked sizes: z = 5 gives 10, clamped to 11; z = 9 gives 18; z = 12 gives 24,
            // clamped to 22.
            const int size = std::clamp(10 + 2 * (z - 5), 11, 22);
            if (z <= 9) {
                p.setPen(QPen(Qt::white, 1.5));
                p.setBrush(kLabel);
                p.drawEllipse(at, 3.5, 3.5);
            }
            // Up to zoom 9 a dot marks the city and the label is raised by its own size above it;
            // from 10 the label sits on the point itself.
            drawLabel(p, place.name, at + QPointF(0, z <= 9 ? -size : 0), labelFont(size, true), kLabel);
        } else if (!place.isCity && z >= 12 && z <= 16) {
            // At zoom 12 both city and district names are drawn.
            drawLabel(p, place.name, at, labelFont(z >= 14 ? 15 : 13, true), kDistrictLabel);
        }
    }
    return image;
}

} // namespace standin
