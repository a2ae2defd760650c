/*
 * Runs two local HTTP listeners, one for city status and one for road tiles, sharing an Impl whose
 * fields one mutex guards. Every request is logged, then takeFailure hands out the port's
 * configured failure and counts it down; fail() either writes a complete failure reply or returns
 * false, so that the normal handler answers from TrafficRoads with levels following the time slot
 * of the settable clock. stop() raises a flag that the streaming replies check, and setRefusing
 * closes a listener and later reopens it on the port it had.
 */
#include "traffic/TrafficServer.h"

#include "common/LocalHttpServer.h"

#include "traffic/TrafficRoads.h"

#include <httplib.h>

#include <QDateTime>
#include <atomic>
#include <cmath>
#include <chrono>
#include <mutex>
#include <thread>

namespace standin {

namespace {
constexpr const char *kHost = "127.0.0.1";
constexpr qint64 kHugeBytes = 8 * 1024 * 1024;

// The asked tile's box record ("west|north|east|south"), or one near Fuzhou
// when the request names no tile.
std::string boxOf(const httplib::Request &req)
{
    // A parameter that is missing or not an integer, or a z outside 0 to 22, gives the fixed box;
    // otherwise the whole tile text is built and only the part before the first '#' is kept.
    bool okX = false, okY = false, okZ = false;
    const int x = QString::fromStdString(req.get_param_value("x")).toInt(&okX);
    const int y = QString::fromStdString(req.get_param_value("y")).toInt(&okY);
    const int z = QString::fromStdString(req.get_param_value("z")).toInt(&okZ);
    if (!okX || !okY || !okZ || z < 0 || z > 22)
        return "119.27|26.12|119.36|26.04";
    return traffic::tileText(x, y, z).split('#').first().toStdString();
}

// One road winding across the box in steps of a fraction of a pixel.
std::string denseTile(const httplib::Request &req)
{
    const std::string box = boxOf(req);
    const QList<QByteArray> edges = QByteArray::fromStdString(box).split('|');
    const double w = edges.value(0).toDouble(), n = edges.value(1).toDouble();
    const double e = edges.value(2).toDouble(), s = edges.value(3).toDouble();
    std::string text = box + "#D1;";
    text.reserve(size_t(TrafficServer::kDenseRoadPoints) * 24);
    // t runs from 0 to just under 1, so the longitude crosses the box from west to east; the
    // latitude swings by 0.3 of the box height around its middle, one period every 6,283 points.
    for (int i = 0; i < TrafficServer::kDenseRoadPoints; ++i) {
        const double t = double(i) / TrafficServer::kDenseRoadPoints;
        const double lat = s + (n - s) * (0.5 + 0.3 * std::sin(i * 0.001));
        text += (i ? "," : "") + QByteArray::number(w + (e - w) * t, 'f', 5).toStdString() + ','
            + QByteArray::number(lat, 'f', 5).toStdString();
    }
    return text + "#";
}

// Roads of points no position has, each between two good ones.
std::string nonFiniteTile(const httplib::Request &req)
{
    const std::string box = boxOf(req);
    const QList<QByteArray> edges = QByteArray::fromStdString(box).split('|');
    const std::string a = edges.value(0).toStdString() + ',' + edges.value(3).toStdString();
    const std::string b = edges.value(2).toStdString() + ',' + edges.value(1).toStdString();
    std::string text = box;
    const char *bad[] = {"inf,26.05", "nan,nan", "-inf,inf", "1e308,26.05", "-1e308,26.05", "119.3,1e308",
                         "1e400,26.05", "119.3,-1e999"};
    // Each record runs from the south-west corner through one bad point to the north-east corner;
    // 160 rounds of the 8 points give records N0 to N1279.
    int id = 0;
    // Within the points a tile is drawn with.
    for (int k = 0; k < 160; ++k)
        for (const char *point : bad)
            text += "#N" + std::to_string(id++) + ';' + a + ',' + point + ',' + b;
    return text + "#";
}
// The asked tile's box and then records costly to read and drawing nothing:
// empty ones, one-letter ones, or one road whose name fills the reply.
std::string recordTile(const httplib::Request &req, TrafficServer::Failure failure)
{
    const size_t bytes = TrafficServer::kHostileRecordBytes;
    const std::string box = boxOf(req);
    switch (failure) {
    case TrafficServer::Failure::EmptyRecords:
        return box + std::string(bytes, '#');
    case TrafficServer::Failure::TinyRecords: {
        std::string text = box;
        text.reserve(box.size() + bytes);
        // kHostileRecordBytes is even, so exactly two million "#r" pairs are appended.
        while (text.size() < box.size() + bytes)
            text += "#r";
        return text;
    }
    default: {
        const QList<QByteArray> edges = QByteArray::fromStdString(box).split('|');
        const std::string sw = edges.value(0).toStdString() + ',' + edges.value(3).toStdString();
        const std::string ne = edges.value(2).toStdString() + ',' + edges.value(1).toStdString();
        // One road whose id is four million 'r's, running straight from the south-west corner to
        // the north-east one.
        return box + '#' + std::string(bytes, 'r') + ';' + sw + ',' + ne + '#';
    }
    }
}

} // namespace

struct TrafficServer::Impl {
    struct Listener {
        LocalHttpServer http;
        int port = 0;  // kept while refusing, to listen there again
    };

    mutable std::mutex lock;
    Listener listeners[2];
    // Per port, index 0 for status and 1 for tiles: the failure to serve and how many more times;
    // a negative count means until cleared.
    Failure failure[2] = {Failure::None, Failure::None};
    int failureTimes[2] = {0, 0};
    QStringList log[2];
    std::function<qint64()> now = [] { return QDateTime::currentSecsSinceEpoch(); };
    int levelPeriod = 60;
    // Set by stop() and read by the streaming reply callbacks, which end their loops once it is
    // true.
    std::atomic<bool> stopping{false};
    HostileBodies hostile;

    static int index(Port p) { return p == Port::Status ? 0 : 1; }

    Failure takeFailure(int i)
    {
        std::lock_guard guard(lock);
        // A positive count is decremented and clears the failure on reaching zero; a negative one
        // is never touched. With a count of 2, the first two requests fail and the third is served
        // normally.
        if (failure[i] == Failure::None)
            return Failure::None;
        const Failure f = failure[i];
        if (failureTimes[i] > 0 && --failureTimes[i] == 0)
            failure[i] = Failure::None;
        return f;
    }

    qint64 timeSlot() const
    {
        std::lock_guard guard(lock);
        // The period is at least 1, so a zero or negative setting cannot divide by zero; now() =
        // 1000 with a period of 60 gives slot 16.
        const int period = std::max(1, levelPeriod);
        return now() / period;
    }

    // Answers with the failure; false when the failure leaves the normal answer.
    bool fail(Failure f, int i, const httplib::Request &req, httplib::Response &res)
    {
        // True means res holds the whole reply; false lets the handler go on and overwrite
        // whatever was set here.
        switch (f) {
        case Failure::None:
            return false;
        case Failure::ServerErrorHtml:
            res.status = 500;
            res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>\r\n", "text/html");
            return true;
        case Failure::EmptyBody:
            res.status = 200;
            res.set_content("", "text/plain");
            return true;
        case Failure::MalformedBox:
            res.status = 200;
            res.set_content(i == 0 ? "no status here" : "119.27|26.12|119.36#R1;119.28,26.05,119.30,26.07#",
                            "text/plain");
            return true;
        case Failure::NonFinite:
            res.status = 200;
            res.set_content(i == 0 ? "R1,A\r\n" : "nan|inf|119.36|-inf#R1;nan,26.05,inf,26.07#", "text/plain");
            // A status has no numbers to spoil; it is served as such.
            return i != 0;
        case Failure::Endless:
            // A type the library does not compress: the bytes go out as they are.
            hostile.serve(HostileBodies::Kind::Endless, res, "application/octet-stream");
            return true;
        case Failure::DenseRoads:
            // On the status port the tile text is set but false is returned, so the normal status
            // reply replaces it; NonFiniteRoads does the same.
            res.set_content(denseTile(req), "text/plain; charset=utf-8");
            return i != 0;
        case Failure::NonFiniteRoads:
            res.set_content(nonFiniteTile(req), "text/plain; charset=utf-8");
            return i != 0;
        case Failure::EmptyRecords:
        case Failure::TinyRecords:
        case Failure::HugeRecord:
            // Tiles only: a status has no records.
            if (i == 0)
                return false;
            res.set_content(recordTile(req, f), "text/plain; charset=utf-8");
            return true;
        case Failure::NoRoads:
            res.status = 200;
            res.set_content("R1,A", "text/plain");
            // The reverse of the others: the status port answers "R1,A" with no line end, and tile
            // requests fall through to the normal tile.
            return i == 0;
        case Failure::RedirectAway: {
            // Another port of this host, where nothing of ours listens.
            const int other = listeners[1 - i].port == 0 ? 9 : listeners[1 - i].port;
            res.set_redirect(std::string("http://") + kHost + ":" + std::to_string(other) + req.target, 302);
            return true;
        }
        case Failure::RedirectInside: {
            // req.target keeps the query, so "&moved=1" joins it as one more parameter; handleTile
            // skips failures when that parameter is present, so the second request neither fails
            // again nor takes a failure.
            std::string target = req.target + "&moved=1";
            res.set_redirect(target, 302);
            return true;
        }
        case Failure::SlowDrip:
            res.status = 200;
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink &sink) {
                // 300 bytes 200 ms apart take about a minute; the loop also ends once stopping is
                // set, and a failed write returns false without calling done().
                for (int k = 0; k < 300 && !stopping; ++k) {
                    if (!sink.write("1", 1))
                        return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                sink.done();
                return true;
            });
            return true;
        case Failure::HugeBody:
            res.status = 200;
            // The declared length is 8 MiB, sent in pieces of at most 64 KiB of '0'; only the
            // piece at offset 0 starts with a valid box and '#'.
            res.set_content_provider(size_t(kHugeBytes), "text/plain",
                                     [this](size_t offset, size_t length, httplib::DataSink &sink) {
                                         if (stopping)
                                             return false;
                                         std::string chunk(std::min<size_t>(length, 64 * 1024), '0');
                                         if (offset == 0) {
                                             const std::string head = "119.27|26.12|119.36|26.04#";
                                             chunk.replace(0, std::min(head.size(), chunk.size()), head);
                                             chunk.resize(std::min<size_t>(length, 64 * 1024));
                                         }
                                         return sink.write(chunk.data(), chunk.size());
                                     });
            return true;
        }
        return false;
    }

    void handleStatus(const httplib::Request &req, httplib::Response &res)
    {
        {
            std::lock_guard guard(lock);
            // Logged before the failure is taken, so failed requests appear in requests() too.
            log[0].append(QString::fromStdString(req.target));
        }
        if (fail(takeFailure(0), 0, req, res))
            return;
        bool ok = false;
        const int code = QString::fromStdString(req.get_param_value("citycode")).toInt(&ok);
        // A missing or non-numeric citycode, or one not among the four cities, gets 404.
        if (!ok || !traffic::isKnownCity(code)) {
            res.status = 404;
            res.set_content("unknown city\r\n", "text/plain");
            return;
        }
        const QByteArray text = traffic::statusText(code, timeSlot());
        res.set_content(text.toStdString(), "text/plain; charset=utf-8");
    }

    void handleTile(const httplib::Request &req, httplib::Response &res)
    {
        {
            std::lock_guard guard(lock);
            log[1].append(QString::fromStdString(req.target));
        }
        // The second leg of an inside redirect is served normally.
        if (!req.has_param("moved") && fail(takeFailure(1), 1, req, res))
            return;
        bool okX = false, okY = false, okZ = false;
        // x and y are parsed as 64-bit, so large values are rejected instead of wrapping; z is
        // checked to be within 0 to 22 before it is used in a shift, and z = 2 admits x and y from
        // 0 to 3.
        const qint64 x = QString::fromStdString(req.get_param_value("x")).toLongLong(&okX);
        const qint64 y = QString::fromStdString(req.get_param_value("y")).toLongLong(&okY);
        const int z = QString::fromStdString(req.get_param_value("z")).toInt(&okZ);
        const bool typeOk = req.get_param_value("type") == "vectordata";
        if (!okX || !okY || !okZ || !typeOk || z < 0 || z > 22 || x < 0 || y < 0 || x >= (qint64(1) << z)
            || y >= (qint64(1) << z)) {
            res.status = 400;
            res.set_content("bad tile\r\n", "text/plain");
            return;
        }
        res.set_content(traffic::tileText(int(x), int(y), z).toStdString(), "text/plain; charset=utf-8");
    }

    bool listen(int i, int port)
    {
        Listener &l = listeners[i];
        httplib::Server &server = l.http.reset();
        if (i == 0)
            server.Get("/", [this](const httplib::Request &q, httplib::Response &r) { handleStatus(q, r); });
        else
            server.Get("/", [this](const httplib::Request &q, httplib::Response &r) { handleTile(q, r); });
        const int bound = l.http.listen(port);
        // On failure l.port keeps its earlier value; on success the bound port is stored, so a
        // port the system chose for 0 is used again on reopen.
        if (bound == 0)
            return false;
        l.port = bound;
        return true;
    }

    // Only stops the listener; its port is kept for setRefusing to listen there again.
    void close(int i) { listeners[i].http.stop(); }
};

TrafficServer::TrafficServer() : d(std::make_unique<Impl>()) {}

TrafficServer::~TrafficServer()
{
    stop();
}

bool TrafficServer::start(int statusPort, int tilePort)
{
    // The flag is cleared and the hostile bodies resumed, so a server stopped earlier can start
    // again.
    d->stopping = false;
    d->hostile.resume();
    if (!d->listen(0, statusPort) || !d->listen(1, tilePort)) {
        stop();
        return false;
    }
    return true;
}

void TrafficServer::stop()
{
    // The flag is raised first, so streaming replies still running end their loops while the
    // listeners close.
    d->stopping = true;
    d->hostile.stop();
    d->close(0);
    d->close(1);
}

int TrafficServer::statusPort() const
{
    return d->listeners[0].port;
}

int TrafficServer::tilePort() const
{
    return d->listeners[1].port;
}

void TrafficServer::setFailure(Port port, Failure failure, int times)
{
    std::lock_guard guard(d->lock);
    const int i = Impl::index(port);
    d->failure[i] = times == 0 ? Failure::None : failure;
    d->failureTimes[i] = times;
}

void TrafficServer::clearFailures()
{
    std::lock_guard guard(d->lock);
    // Only the failures are reset; the counts stay, but they are ignored while the failure is
    // None.
    d->failure[0] = d->failure[1] = Failure::None;
}

bool TrafficServer::setRefusing(Port port, bool refusing)
{
    const int i = Impl::index(port);
    if (refusing) {
        d->close(i);
        return true;
    }
    // A nonzero port from the listener means it is already open, so true is returned without
    // listening again.
    if (d->listeners[i].http.port() != 0)
        return true;
    // Listens again on the port last bound, and returns false if that port can no longer be bound.
    return d->listen(i, d->listeners[i].port);
}

void TrafficServer::setClock(std::function<qint64()> nowSeconds)
{
    std::lock_guard guard(d->lock);
    d->now = std::move(nowSeconds);
}

void TrafficServer::setLevelPeriod(int seconds)
{
    std::lock_guard guard(d->lock);
    d->levelPeriod = seconds;
}

qint64 TrafficServer::currentTimeSlot() const
{
    return d->timeSlot();
}

HostileBodies &TrafficServer::hostile()
{
    return d->hostile;
}

QStringList TrafficServer::requests(Port port) const
{
    std::lock_guard guard(d->lock);
    return d->log[Impl::index(port)];
}

void TrafficServer::clearRequests()
{
    std::lock_guard guard(d->lock);
    d->log[0].clear();
    d->log[1].clear();
}

} // namespace standin
