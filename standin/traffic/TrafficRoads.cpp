/*
 * Builds a fixed road network for four cities and renders it as text. roads() builds 17 roads per
 * city once, in an order that gives each road its id suffix and the per-city index that roadLevel
 * mixes with the time slot in statusText. tileText turns a grid cell into a box with cellBox and
 * writes the stretches of each road that touch it.
 */
#include "traffic/TrafficRoads.h"

#include <QHash>
#include <cmath>

namespace standin::traffic {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kLongitudeOffset = double(0.00647f);
constexpr double kLatitudeOffset = double(0.00625f);
// Points along a road are this far apart (about 200 m).
constexpr double kPointStep = 0.002;

// y is a Mercator ordinate in degrees, ±180 at the map's edges; that gives about ±85.05°, which
// the clamp turns into ±90.
double latitudeOfMercatorY(double y)
{
    double lat = (2.0 * std::atan(std::exp(y / kDegreesPerRadian)) - 1.5707963267948966) * kDegreesPerRadian;
    if (lat > 85.0)
        lat = 90.0;
    if (lat < -85.0)
        lat = -90.0;
    return lat;
}

QString number(double v)
{
    // Seventeen significant digits let a double be read back unchanged.
    return QString::number(v, 'g', 17);
}

// A road from a to b with a gentle wiggle, so that it has bends to join.
QList<QPointF> polyline(QPointF a, QPointF b, double wiggle, int seed)
{
    // An avenue 0.32° long gives n = 160 segments and 161 points. The bend is a sine of 1.5
    // periods along the unit normal, shifted by seed, at most wiggle degrees.
    QList<QPointF> points;
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    const int n = std::max(2, int(length / kPointStep));
    const QPointF normal(-(b.y() - a.y()) / length, (b.x() - a.x()) / length);
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        const double bend = wiggle * std::sin(t * 6.2831853 * 1.5 + seed);
        points.append(a + (b - a) * t + normal * bend);
    }
    return points;
}

QList<Road> buildRoads()
{
    QList<Road> all;
    for (const City &city : cities()) {
        const QPointF c(city.longitude, city.latitude);
        int n = 0;
        // The seed passed is n before add increments it, so it equals the id suffix: avenues 00 to
        // 13, diagonals 14 and 15, ring 16.
        auto add = [&](QList<QPointF> pts) {
            all.append({QStringLiteral("%1-%2").arg(city.code).arg(n, 2, 10, QLatin1Char('0')), city.code,
                        std::move(pts)});
            ++n;
        };
        // Avenues east-west and north-south across the centre.
        for (int i = -3; i <= 3; ++i) {
            add(polyline(c + QPointF(-0.16, i * 0.035), c + QPointF(0.16, i * 0.035 + 0.004), 0.002, n));
            add(polyline(c + QPointF(i * 0.04, -0.14), c + QPointF(i * 0.04 + 0.005, 0.14), 0.002, n));
        }
        // Two diagonals and a ring road.
        add(polyline(c + QPointF(-0.15, -0.13), c + QPointF(0.15, 0.13), 0.004, n));
        add(polyline(c + QPointF(-0.15, 0.13), c + QPointF(0.15, -0.13), 0.004, n));
        QList<QPointF> ring;
        for (int i = 0; i <= 180; ++i) {
            const double t = i * 6.283185307179586 / 180;
            ring.append(c + QPointF(0.1 * std::cos(t), 0.085 * std::sin(t)));
        }
        add(ring);
    }
    return all;
}

bool segmentTouches(const QPointF &p, const QPointF &q, const Box &b)
{
    return std::max(p.x(), q.x()) >= b.west && std::min(p.x(), q.x()) <= b.east
        && std::max(p.y(), q.y()) >= b.south && std::min(p.y(), q.y()) <= b.north;
}

} // namespace

const QList<City> &cities()
{
    static const QList<City> list = {
        {350100, QStringLiteral("福州"), 26.08, 119.30},
        {350500, QStringLiteral("泉州"), 24.87, 118.68},
        {330400, QStringLiteral("嘉兴"), 30.75, 120.76},
        {330600, QStringLiteral("绍兴"), 30.00, 120.58},
    };
    return list;
}

const QList<Road> &roads()
{
    static const QList<Road> list = buildRoads();
    return list;
}

bool isKnownCity(int code)
{
    for (const City &c : cities())
        if (c.code == code)
            return true;
    return false;
}

Box cellBox(int x, int y, int z)
{
    // z = 1, x = 1, y = 0 gives cell 180, west 0 and top 180, so before the offsets the box spans
    // longitude 0 to 180 and latitude 0 to 90.
    const double cell = 360.0 / double(qint64(std::pow(2.0, z)));
    const double west = x * cell - 180.0;
    const double top = 180.0 - y * cell;
    return {west + kLongitudeOffset, latitudeOfMercatorY(top) + kLatitudeOffset, west + cell + kLongitudeOffset,
            latitudeOfMercatorY(top - cell) + kLatitudeOffset};
}

QString roadLevel(int roadIndex, qint64 timeSlot)
{
    // A cheap mix of road and slot: about a third of the roads congested.
    quint32 h = quint32(roadIndex) * 2654435761u ^ quint32(timeSlot) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Residues 0 to 3 of 9 are listed, 0 and 1 as A; the rest are dropped, except for road 0,
    // which gets B.
    switch (h % 9) {
    case 0:
    case 1:
        return QStringLiteral("A");
    case 2:
        return QStringLiteral("B");
    case 3:
        return QStringLiteral("C");
    default:
        return roadIndex == 0 ? QStringLiteral("B") : QString();
    }
}

QByteArray statusText(int cityCode, qint64 timeSlot)
{
    QByteArray text;
    // index counts only this city's roads, in buildRoads order, so it matches the numbering
    // roadLevel is given.
    int index = 0;
    for (const Road &road : roads()) {
        if (road.cityCode != cityCode)
            continue;
        const QString level = roadLevel(index++, timeSlot);
        if (!level.isEmpty())
            text += (road.id + QLatin1Char(',') + level + QStringLiteral("\r\n")).toUtf8();
    }
    return text;
}

QByteArray tileText(int x, int y, int z)
{
    const Box box = cellBox(x, y, z);
    QString text = number(box.west) + QLatin1Char('|') + number(box.north) + QLatin1Char('|') + number(box.east)
        + QLatin1Char('|') + number(box.south);
    for (const Road &road : roads()) {
        // Runs of consecutive points whose segments touch the cell.
        qsizetype i = 0;
        // A touching segment starts a run that grows while the next ones touch; points i to j are
        // written, so the points just outside the box on either side come with it.
        while (i + 1 < road.points.size()) {
            if (!segmentTouches(road.points[i], road.points[i + 1], box)) {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j + 1 < road.points.size() && segmentTouches(road.points[j], road.points[j + 1], box))
                ++j;
            QStringList coords;
            for (qsizetype k = i; k <= j; ++k)
                coords << number(road.points[k].x()) << number(road.points[k].y());
            text += QLatin1Char('#') + road.id + QLatin1Char(';') + coords.join(QLatin1Char(','));
            // Segment j to j+1 does not touch, or lies past the end, so the scan moves on; a road
            // that leaves and re-enters yields one record per pass.
            i = j;
        }
    }
    text += QLatin1Char('#');
    return text.toUtf8();
}

} // namespace standin::traffic
