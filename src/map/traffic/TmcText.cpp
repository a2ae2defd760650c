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

QHash<QString, QString> parseStatus(const QString &text)
{
    QHash<QString, QString> levels;
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // What follows the last CR LF is an unfinished line.
    lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < 2)
            continue;
        levels.insert(fields[0], fields[1]);
    }
    return levels;
}

bool isUsableStatus(const QByteArray &bytes)
{
    const std::optional<QString> text = decodeUtf8(bytes);
    if (!text)
        return false;
    const QStringList lines = text->split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool cutOff = i == lines.size() - 1 && i > 0;
        if (!lines[i].isEmpty() && !cutOff && !lines[i].contains(QLatin1Char(',')))
            return false;
    }
    return true;
}

std::optional<TileBox> parseBox(const QString &text)
{
    const QString first = text.section(QLatin1Char('#'), 0, 0);
    const QStringList fields = first.split(QLatin1Char('|'));
    if (fields.size() < 4)
        return std::nullopt;
    return TileBox{fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble(), fields[3].toDouble()};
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
    const QStringList records = text.split(QLatin1Char('#'));
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QString &record = records[i];
        if (record.isEmpty() || !record.contains(QLatin1Char(';')))
            continue;
        const QStringList fields = record.split(QLatin1Char(';'));
        const QStringList numbers = fields[1].split(QLatin1Char(','));
        Road road{fields[0], {}};
        for (qsizetype k = 0; k + 1 < numbers.size(); k += 2) {
            const double lon = numbers[k].toDouble();
            const double lat = numbers[k + 1].toDouble();
            if (std::isfinite(lon) && std::isfinite(lat))
                road.points.append(QPointF(lon, lat));
        }
        if (!road.points.isEmpty())
            roads.append(std::move(road));
    }
    return roads;
}

qsizetype pointCount(const QByteArray &bytes)
{
    // A road of n points is "id;" and 2n numbers between n * 2 - 1 commas.
    const qsizetype roadsStart = bytes.indexOf('#');
    if (roadsStart < 0)
        return 0;
    const QByteArrayView roads = QByteArrayView(bytes).sliced(roadsStart);
    return (roads.count(',') + roads.count(';')) / 2;
}

} // namespace tmctext
