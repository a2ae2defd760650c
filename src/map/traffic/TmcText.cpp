#include "map/traffic/TmcText.h"

#include <QStringDecoder>
#include <cmath>

namespace tmctext {

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {

// The status's lines: levels from every complete line of two fields or more;
// false when a complete line is not "field,field" (a last line after
// complete ones is a cut-off reply's and is not judged).
bool walkStatus(QStringView text, QHash<QString, QString> *levels)
{
    const QLatin1StringView lineEnd("\r\n");
    bool usable = true;
    qsizetype from = 0;
    for (qsizetype line = 0;; ++line) {
        const qsizetype end = text.indexOf(lineEnd, from);
        const QStringView current = text.sliced(from, (end < 0 ? text.size() : end) - from);
        if (end < 0) {
            // What follows the last CR LF is an unfinished line: not read, and
            // judged only when it is the only one.
            if (line == 0 && !current.isEmpty() && !current.contains(QLatin1Char(',')))
                usable = false;
            return usable;
        }
        const qsizetype comma = current.indexOf(QLatin1Char(','));
        if (comma < 0) {
            if (!current.isEmpty())
                usable = false;
        } else if (levels) {
            const qsizetype next = current.indexOf(QLatin1Char(','), comma + 1);
            const QStringView level = current.sliced(comma + 1, (next < 0 ? current.size() : next) - comma - 1);
            levels->insert(current.first(comma).toString(), level.toString());
        }
        from = end + lineEnd.size();
    }
}

} // namespace

QHash<QString, QString> parseStatus(const QString &text)
{
    QHash<QString, QString> levels;
    walkStatus(text, &levels);
    return levels;
}

bool isUsableStatus(const QByteArray &bytes)
{
    const std::optional<QString> text = decodeUtf8(bytes);
    return text && walkStatus(*text, nullptr);
}

std::optional<QHash<QString, QString>> readStatus(const QByteArray &bytes)
{
    const std::optional<QString> text = decodeUtf8(bytes);
    if (!text)
        return std::nullopt;
    QHash<QString, QString> levels;
    if (!walkStatus(*text, &levels))
        return std::nullopt;
    return levels;
}

namespace {

// The field of text from `from` to the next separator (or the end); `from`
// moves past the separator, to -1 after the last field.
QStringView nextField(QStringView text, qsizetype &from, QChar separator)
{
    const qsizetype end = text.indexOf(separator, from);
    const QStringView field = text.sliced(from, (end < 0 ? text.size() : end) - from);
    from = end < 0 ? -1 : end + 1;
    return field;
}

std::optional<TileBox> readBox(QStringView first)
{
    double edges[4] = {};
    qsizetype from = 0;
    for (double &edge : edges) {
        if (from < 0)
            return std::nullopt;
        edge = nextField(first, from, QLatin1Char('|')).toDouble();
    }
    return TileBox{edges[0], edges[1], edges[2], edges[3]};
}

// One road record "id;lon,lat,..." (what follows a second ";" is not read).
std::optional<Road> readRoad(QStringView record)
{
    const qsizetype semicolon = record.indexOf(QLatin1Char(';'));
    if (semicolon < 0)
        return std::nullopt;
    qsizetype from = semicolon + 1;
    const QStringView numbers = nextField(record, from, QLatin1Char(';'));
    Road road{record.first(semicolon).toString(), {}};
    qsizetype at = 0;
    while (at >= 0) {
        const QStringView lon = nextField(numbers, at, QLatin1Char(','));
        // A number without its pair is not read.
        if (at < 0)
            break;
        const double longitude = lon.toDouble();
        const double latitude = nextField(numbers, at, QLatin1Char(',')).toDouble();
        if (std::isfinite(longitude) && std::isfinite(latitude))
            road.points.append(QPointF(longitude, latitude));
    }
    if (road.points.isEmpty())
        return std::nullopt;
    return road;
}

} // namespace

std::optional<TileBox> parseBox(const QString &text)
{
    qsizetype from = 0;
    return readBox(nextField(text, from, QLatin1Char('#')));
}

std::optional<Tile> parseTile(QStringView text)
{
    qsizetype from = 0;
    const std::optional<TileBox> box = readBox(nextField(text, from, QLatin1Char('#')));
    if (!box)
        return std::nullopt;
    Tile tile{*box, {}};
    while (from >= 0)
        if (std::optional<Road> road = readRoad(nextField(text, from, QLatin1Char('#'))))
            tile.roads.append(std::move(*road));
    return tile;
}

bool isDrawableBox(const TileBox &b)
{
    return std::isfinite(b.west) && std::isfinite(b.north) && std::isfinite(b.east) && std::isfinite(b.south)
        && b.west < b.east && b.south < b.north;
}

bool isUsableVectorTile(const QByteArray &bytes)
{
    const std::optional<QString> text = decodeUtf8(bytes);
    if (!text)
        return false;
    const std::optional<TileBox> box = parseBox(*text);
    return box && isDrawableBox(*box);
}

QList<Road> parseRoads(const QString &text)
{
    QList<Road> roads;
    qsizetype from = 0;
    nextField(text, from, QLatin1Char('#'));
    while (from >= 0)
        if (std::optional<Road> road = readRoad(nextField(text, from, QLatin1Char('#'))))
            roads.append(std::move(*road));
    return roads;
}

TileTally tally(const QByteArray &bytes)
{
    TileTally counted;
    counted.bytes = bytes.size();
    const qsizetype roadsStart = bytes.indexOf('#');
    if (roadsStart < 0)
        return counted;
    const QByteArrayView roads = QByteArrayView(bytes).sliced(roadsStart);
    counted.records = roads.count('#');
    // A road of n points is "id;" and 2n numbers between n * 2 - 1 commas.
    counted.points = (roads.count(',') + roads.count(';')) / 2;
    return counted;
}

qsizetype pointCount(const QByteArray &bytes)
{
    return tally(bytes).points;
}

} // namespace tmctext
