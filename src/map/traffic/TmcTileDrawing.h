#pragma once

#include "map/traffic/TmcText.h"
#include "platform/mapkit/MapTypes.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

// How a traffic tile is drawn: the roads of its vector text on a surface of
// the tile's size, green or in the colours of their levels. Pure functions of
// their arguments: they run on the traffic work thread.
namespace tmcdraw {

using Levels = QHash<QString, QString>;

inline constexpr int kTileSize = 150;
// The length, in pixels, a tile's roads may have where they show. Sixty
// times across: streets every 5 pixels both ways, a tile painted over.
// The painter's time grows with it: 1,280 roads across the tile (270,000
// pixels, within the points a tile may hold) took 0.5 to 1.3 s; a tile at
// this length, all coloured at the widest stroke, is drawn in some 15 ms.
inline constexpr double kMaxDrawnLength = 60.0 * kTileSize;
// Tiles larger than this are refused: nothing the service draws comes close.
inline constexpr int kMaxSurfaceSide = 4096;

double strokeWidthForLevel(int level);

// A drawing surface over the caller's buffer: premultiplied RGBA, 8 bits per
// component, zeroed. None when the buffer or surface can't be made.
std::optional<QImage> createSurface(std::vector<uchar> &buffer, int width, int height);

// The length of the roads where they show on a tile of kTileSize pixels.
double drawnLength(const QList<tmctext::Road> &roads, const platform::GeoCoordinate &southWest,
                   const platform::GeoCoordinate &northEast);

struct Strokes {
    // Whether any road was drawn in a level's colour.
    bool coloured = false;
    // Points left out: their position projects beyond any number.
    qsizetype refusedPoints = 0;
};
// Draws the roads onto the surface: all in green when levels is null, else
// only those it lists, in their level's colour (nothing when it is empty).
Strokes drawRoads(QImage &surface, const QList<tmctext::Road> &roads, const platform::GeoCoordinate &southWest,
                  const platform::GeoCoordinate &northEast, int zoomLevel, const Levels *levels);

// The picture as a PNG file's bytes (light compression); none when it fails.
std::optional<QByteArray> encodePng(const QImage &image);

} // namespace tmcdraw
