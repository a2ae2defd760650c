#pragma once

#include "common/HostileBodies.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The stand-in traffic server on 127.0.0.1: the city status on one port
// ("/?citycode=350100&filter=a,b") and the road vector tiles on another
// ("/?x=..&y=..&z=..&type=vectordata&to=baidu_test"), for the sample cities
// 350100, 350500, 330400 and 330600. Levels change every levelPeriod seconds.
// Failures can be switched on per port, for a number of requests or until
// cleared. Each port is served on its own thread.
namespace standin {

class TrafficServer {
public:
    enum class Port { Status, Tiles };
    enum class Failure {
        None,
        ServerErrorHtml,   // HTTP 500 with an HTML page
        EmptyBody,         // 200 with nothing in it
        MalformedBox,      // a tile whose box has three fields / a status without lines
        NonFinite,         // a box and road points of "nan" and "inf"
        RedirectAway,      // 302 to another port of this host
        RedirectInside,    // 302 to the same request on this server (then served)
        SlowDrip,          // headers, then one byte every 200 ms for a minute
        HugeBody,          // a valid start and then 8 MB more
        Endless,           // a chunked body that never ends (HostileBodies)
        DenseRoads,        // the asked tile with one road of kDenseRoadPoints points
        NonFiniteRoads,    // the asked tile with roads of "inf", "nan" and 1e308 points
        EmptyRecords,      // the asked tile's box and then kHostileRecordBytes of "#"
        TinyRecords,       // the asked tile's box and then "#r" over kHostileRecordBytes
        HugeRecord,        // the asked tile's box and one road whose name takes kHostileRecordBytes
        // Not failures, answers of a city without jams:
        NoRoads,           // a status of one road line without CR LF (tiles as usual)
    };

    static constexpr int kDenseRoadPoints = 180000;
    // Within the client's 4 MB reply limit.
    static constexpr int kHostileRecordBytes = 4000000;

    TrafficServer();
    ~TrafficServer();
    TrafficServer(const TrafficServer &) = delete;
    TrafficServer &operator=(const TrafficServer &) = delete;

    // Listens on 127.0.0.1; port 0 picks a free one. The demo uses 8091 and 8097.
    bool start(int statusPort = 0, int tilePort = 0);
    void stop();
    int statusPort() const;
    int tilePort() const;

    // times < 0: until cleared.
    void setFailure(Port port, Failure failure, int times = -1);
    void clearFailures();
    // Closes (or opens again) the port's listener, so connections are refused.
    bool setRefusing(Port port, bool refusing);

    // The clock the levels follow (seconds since the epoch) and their period.
    void setClock(std::function<qint64()> nowSeconds);
    void setLevelPeriod(int seconds);
    qint64 currentTimeSlot() const;

    // The hostile bodies sent: how many the client gave up on.
    HostileBodies &hostile();

    // Path and query of every request served, per port, in arrival order.
    QStringList requests(Port port) const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace standin
