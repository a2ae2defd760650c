#pragma once

#include <QtGlobal>
#include <atomic>
#include <memory>
#include <string>

namespace httplib {
struct Response;
}

namespace standin {

// Reply bodies no honest server sends, for the tests of the client's bounds:
//   Huge     - a Content-Length of 3 GB, then bytes as fast as they go;
//   Endless  - a chunked body (no length) that never ends;
//   Trickle  - a chunked body of one byte every trickle interval, never ending;
//   GzipBomb - some 64 KB of gzip (Content-Encoding: gzip) that inflate to
//              kGzipBombInflated bytes of zeros;
//   GzipEndless30, GzipEndless1000 - a chunked gzip body that never ends,
//              each byte sent inflating to about 30 (mostly zeros with some
//              noise) or about 1000 (zeros only) bytes.
// Every body ends at its next step once stop() is called, so a server that
// serves them still stops at once; a body whose connection the client closed
// is counted as abandoned.
class HostileBodies {
public:
    enum class Kind { Huge, Endless, Trickle, GzipBomb, GzipEndless30, GzipEndless1000 };
    static constexpr qint64 kHugeLength = qint64(3) * 1024 * 1024 * 1024;
    static constexpr qint64 kGzipBombInflated = qint64(64) * 1024 * 1024;
    // The bomb as sent, made once.
    static const std::string &gzipBomb();
    // An endless gzip body as sent: its head (the gzip header and a first
    // block), then its block repeated for ever.
    struct GzipStream {
        std::string head;
        std::string block;
        double ratio = 0;  // inflated bytes per byte sent
    };
    static const GzipStream &endlessGzip(Kind kind);

    HostileBodies();
    ~HostileBodies();
    HostileBodies(const HostileBodies &) = delete;
    HostileBodies &operator=(const HostileBodies &) = delete;

    void serve(Kind kind, httplib::Response &res, const std::string &contentType);

    void setTrickleInterval(int milliseconds);
    // Ends every body being sent (call before stopping the server); resume()
    // lets new ones go on again.
    void stop();
    void resume();

    // Bodies the client gave up on: the connection closed before their end.
    int abandoned() const;
    // Bodies begun so far, and the bytes they sent.
    int begun() const;
    qint64 bytesSent() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace standin
