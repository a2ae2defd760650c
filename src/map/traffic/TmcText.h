#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringView>
#include <optional>

// The traffic server's two texts.
//
// Status: lines "road id,level code" ending in CR LF; a last line without
// CR LF is not read. Vector tile: records separated by "#": first the box
// "west|north|east|south", then one record per road "id;lon,lat,lon,lat,...".
namespace tmctext {

struct TileBox {
    double west = 0.0;
    double north = 0.0;
    double east = 0.0;
    double south = 0.0;
};

struct Road {
    QString id;
    // (longitude, latitude) pairs; pairs that are not finite are left out.
    QList<QPointF> points;
};

// Strict UTF-8 decoding: none for bytes that are not UTF-8.
std::optional<QString> decodeUtf8(const QByteArray &bytes);

QHash<QString, QString> parseStatus(const QString &text);
// The road levels of a status reply read once, or none when isUsableStatus
// would refuse it.
std::optional<QHash<QString, QString>> readStatus(const QByteArray &bytes);
// True when the reply is a status: UTF-8 whose lines are "field,field". No
// lines at all, or one line without CR LF, is the answer of a city without
// jams; an unfinished last line after complete ones is a cut-off reply's.
bool isUsableStatus(const QByteArray &bytes);

// The box as the first record gives it (a field that is no number reads as 0);
// none with fewer than four fields.
std::optional<TileBox> parseBox(const QString &text);
// A box that can be drawn: four finite numbers, west < east, south < north.
bool isDrawableBox(const TileBox &box);
// True when the reply is worth keeping as a vector tile: UTF-8 with a drawable box.
bool isUsableVectorTile(const QByteArray &bytes);

// The roads of a vector text; records without ";" and roads without one
// complete finite pair are skipped.
QList<Road> parseRoads(const QString &text);

struct Tile {
    TileBox box;
    QList<Road> roads;
};
// The box and the roads of a vector text in one reading, as parseBox and
// parseRoads give them; none when the box has fewer than four fields.
std::optional<Tile> parseTile(QStringView text);

// The most road points a tile is drawn with. A tile is 150 pixels a side:
// this is more points than its pixels along a dense road network, and a tile
// of that many is drawn (base and coloured) in some 25 ms of the main
// thread's time, half a budget of 50 ms; 10,000 took 70 to 110 ms, and the
// 180,000 a 4 MB reply can hold over a second.
constexpr qsizetype kMaxTilePoints = 4000;
// The most records (the box's excepted) a tile is read with. Every road drawn
// needs two points, so a tile within the points above has at most 2,000
// roads worth a record; what is beyond costs reading and draws nothing (a
// 4 MB reply of "#" is 4,000,000 empty records, and read as a list of texts
// it took 180 MB).
constexpr qsizetype kMaxTileRecords = 4000;

// What reading a vector text would cost, counted on its bytes without
// reading a number: its size, its records after the box and its road points.
struct TileTally {
    qsizetype bytes = 0;
    qsizetype records = 0;
    qsizetype points = 0;
};
TileTally tally(const QByteArray &bytes);
// The road points a vector text holds (tally's points).
qsizetype pointCount(const QByteArray &bytes);

} // namespace tmctext
