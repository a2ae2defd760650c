#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

// The road network of the sample cities and the texts the traffic server
// makes of it. Everything here is a pure function of its arguments.
namespace standin::traffic {

struct City {
    int code = 0;
    QString name;
    double latitude = 0.0;
    double longitude = 0.0;
};

struct Road {
    QString id;          // "<city code>-<n>", the same in the status and the tiles
    int cityCode = 0;
    QList<QPointF> points; // (longitude, latitude)
};

struct Box {
    double west = 0.0;
    double north = 0.0;
    double east = 0.0;
    double south = 0.0;
};

const QList<City> &cities();
const QList<Road> &roads();
bool isKnownCity(int code);

// The box of grid cell (x, y) at level z, with the grid's coordinate offset
// added: the same cell the client asks for.
Box cellBox(int x, int y, int z);

// "id,level\r\n" lines for the congested roads of the city at that time slot;
// the levels change from slot to slot. Road 0 of every city is always listed.
QByteArray statusText(int cityCode, qint64 timeSlot);
// The level of one road in a time slot: "A", "B", "C" or empty (not listed).
QString roadLevel(int roadIndex, qint64 timeSlot);

// "w|n|e|s#id;lon,lat,...#..." with the stretches of every road that run
// through the cell (a point beyond each edge included, so roads continue
// across tile edges).
QByteArray tileText(int x, int y, int z);

} // namespace standin::traffic
