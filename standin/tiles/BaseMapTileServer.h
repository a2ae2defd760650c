#pragma once

#include "common/HostileBodies.h"
#include "common/LocalHttpServer.h"

#include <QByteArray>
#include <QCache>
#include <QMutex>
#include <QString>
#include <atomic>

namespace standin {

// A slippy-map tile server for the demo and the tests: GET /{z}/{x}/{y}.png
// answers a 256-pixel PNG of its own drawing (see BaseMapDrawing.h) for levels
// 0 to 19; anything else is 404. Serves on 127.0.0.1 on its own thread.
class BaseMapTileServer {
public:
    // How replies go wrong, for the tests. Bomb is a PNG of some 100 KB that
    // decodes to 6000 x 5000 pixels; Endless and Trickle are the bodies of
    // HostileBodies.
    enum class Fault { None, NotAnImage, NotFound, Oversized, Bomb, Endless, Trickle, GzipEndless30, GzipEndless1000 };

    BaseMapTileServer();
    ~BaseMapTileServer();
    BaseMapTileServer(const BaseMapTileServer &) = delete;
    BaseMapTileServer &operator=(const BaseMapTileServer &) = delete;

    // Starts serving; port 0 takes a free one. Returns the port, 0 on failure.
    int start(int port = 0);
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>/{z}/{x}/{y}.png": the client's tile server setting.
    QString urlTemplate() const;

    void setFault(Fault fault) { fault_ = fault; }
    // Tile requests answered so far, good or not.
    int requestCount() const { return requests_; }

    // The PNG of a tile, drawn once and then kept.
    QByteArray tilePng(int z, int x, int y);
    // A PNG of one colour, width x height pixels, made row by row: the
    // pixels are never all in memory.
    static QByteArray plainPng(int width, int height);
    // The hostile bodies sent: how many the client gave up on, and the trickle's pace.
    HostileBodies &hostile() { return hostile_; }

private:
    LocalHttpServer http_;
    HostileBodies hostile_;
    int port_ = 0;
    std::atomic<Fault> fault_{Fault::None};
    std::atomic<int> requests_{0};
    QMutex mutex_;
    QCache<quint64, QByteArray> drawn_{512};
};

} // namespace standin
