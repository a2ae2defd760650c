#pragma once

#include <QImage>

namespace standin {

// The demo's base map: land and sea along the coast of Zhejiang and Fujian,
// the rivers and lakes of the sample cities, their road network (the one the
// traffic server colours), parks, and the names of cities and districts.
// Tile (x, y) of level z in the common web-map scheme, 256 pixels square; a
// pure function of its arguments.
QImage drawBaseMapTile(int z, int x, int y);

} // namespace standin
