/*
 * Turns each Kind into a cpp-httplib content provider that serves an oversized, endless, slow or
 * compressed body. serve() installs the provider on a response. Every provider writes through
 * State, which shares the stop flag, the trickle interval and the counters with the owning object.
 * The gzip payloads are compressed with zlib once, on first use, and kept in function statics.
 */
#include "common/HostileBodies.h"

#include <httplib.h>

#include <chrono>
#include <thread>
#include <zlib.h>

namespace standin {

// Shared by pointer and captured by each provider and release callback, so a body still being sent
// keeps its state after this object is gone.
struct HostileBodies::State {
    std::atomic<bool> stopping{false};
    std::atomic<int> trickleMs{200};
    std::atomic<int> abandoned{0};
    std::atomic<int> begun{0};
    std::atomic<qint64> sent{0};

    // Sleeps in short steps so that a stop is seen at once; false when stopped.
    bool pause(int milliseconds) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until) {
            if (stopping)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !stopping;
    }

    // Returns false, which ends the body, once stopped or when the sink cannot take more; sent
    // counts only bytes actually written.
    bool write(httplib::DataSink &sink, const char *data, size_t size)
    {
        if (stopping || !sink.is_writable() || !sink.write(data, size))
            return false;
        sent += qint64(size);
        return true;
    }
};

HostileBodies::HostileBodies() : state_(std::make_shared<State>()) {}

HostileBodies::~HostileBodies()
{
    stop();
}

void HostileBodies::serve(Kind kind, httplib::Response &res, const std::string &contentType)
{
    const std::shared_ptr<State> state = state_;
    ++state->begun;
    // The library tells whether the body went out whole; one that did not,
    // with no stop asked, lost its reader.
    auto release = [state](bool success) {
        if (!success && !state->stopping)
            ++state->abandoned;
    };
    // A 64 KB filler shared by all bodies; it also caps each write at 64 KB.
    static const std::string block(64 * 1024, '\x55');
    switch (kind) {
    case Kind::Huge:
        // 3 GB is exactly 49152 blocks of 65536 bytes, so each call the library makes sends a
        // whole block.
        res.set_content_provider(
            size_t(kHugeLength), contentType,
            [state](size_t, size_t length, httplib::DataSink &sink) {
                return state->write(sink, block.data(), std::min(length, block.size()));
            },
            release);
        break;
    case Kind::Endless:
        res.set_chunked_content_provider(
            contentType,
            [state](size_t, httplib::DataSink &sink) { return state->write(sink, block.data(), block.size()); },
            release);
        break;
    case Kind::GzipBomb:
        res.set_header("Content-Encoding", "gzip");
        res.set_content_provider(
            gzipBomb().size(), "application/octet-stream",
            [state](size_t offset, size_t length, httplib::DataSink &sink) {
                // offset is how much has already gone out, so each call sends the next piece of
                // the bomb, at most 64 KB.
                return state->write(sink, gzipBomb().data() + offset, std::min(length, block.size()));
            },
            release);
        break;
    case Kind::GzipEndless30:
    case Kind::GzipEndless1000: {
        const GzipStream &gzip = endlessGzip(kind);
        res.set_header("Content-Encoding", "gzip");
        // A text type would have the server library compress the body once
        // more for a client that accepts gzip.
        (void)contentType;
        res.set_chunked_content_provider(
            "application/octet-stream",
            [state, &gzip](size_t offset, httplib::DataSink &sink) {
                // offset counts bytes already sent, so only the first call sends head; every later
                // call repeats block.
                const std::string &piece = offset == 0 ? gzip.head : gzip.block;
                return state->write(sink, piece.data(), piece.size());
            },
            release);
        break;
    }
    case Kind::Trickle:
        res.set_chunked_content_provider(
            contentType,
            [state](size_t, httplib::DataSink &sink) {
                // trickleMs is read on each call, so a new interval reaches bodies already
                // running; a stop during the pause sends nothing more.
                return state->pause(state->trickleMs) && state->write(sink, block.data(), 1);
            },
            release);
        break;
    }
}

const std::string &HostileBodies::gzipBomb()
{
    static const std::string bomb = [] {
        z_stream stream{};
        // 31: a gzip header and trailer around the deflate stream.
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
        // 64 MB of zeros goes in as 64 pieces of 1 MB; the output must fit the 128 KB buffer,
        // which is then cut down to what was produced.
        static const std::string zeros(1024 * 1024, '\0');
        std::string out(128 * 1024, '\0');
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        for (qint64 fed = 0; fed < kGzipBombInflated; fed += qint64(zeros.size())) {
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
            stream.avail_in = uInt(zeros.size());
            deflate(&stream, Z_NO_FLUSH);
        }
        deflate(&stream, Z_FINISH);
        out.resize(out.size() - stream.avail_out);
        deflateEnd(&stream);
        return out;
    }();
    return bomb;
}

const HostileBodies::GzipStream &HostileBodies::endlessGzip(Kind kind)
{
    // After a full flush the compressor starts afresh, so the same input
    // gives the same block again: the block may follow itself for ever.
    auto make = [](const std::string &input) {
        z_stream stream{};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
        auto flushed = [&stream, &input] {
            std::string out(input.size() + 1024, '\0');
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
            stream.avail_in = uInt(input.size());
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, Z_FULL_FLUSH);
            out.resize(out.size() - stream.avail_out);
            return out;
        };
        GzipStream gzip;
        gzip.head = flushed();
        gzip.block = flushed();
        deflateEnd(&stream);
        gzip.ratio = double(input.size()) / double(gzip.block.size());
        return gzip;
    };
    static const GzipStream thirty = make([] {
        // 64 KB of zeros led by about a thirtieth of noise.
        std::string input(64 * 1024, '\0');
        // A fixed-seed linear congruential step fills 2150 of the 65536 bytes, about 3.3%, so the
        // block is the same on every run.
        quint32 seed = 7;
        for (size_t i = 0; i < 2150; ++i) {
            seed = seed * 1664525u + 1013904223u;
            input[i] = char(seed >> 24);
        }
        return input;
    }());
    // Both streams are built on the first call, whatever kind is asked.
    static const GzipStream thousand = make(std::string(1024 * 1024, '\0'));
    return kind == Kind::GzipEndless1000 ? thousand : thirty;
}

void HostileBodies::setTrickleInterval(int milliseconds)
{
    state_->trickleMs = milliseconds;
}

void HostileBodies::stop()
{
    // Only sets the flag; a provider sees it at its next write, or within 5 ms while trickling.
    state_->stopping = true;
}

void HostileBodies::resume()
{
    // Bodies that stop() ended stay ended; only bodies served later go on.
    state_->stopping = false;
}

int HostileBodies::abandoned() const
{
    return state_->abandoned;
}

int HostileBodies::begun() const
{
    return state_->begun;
}

qint64 HostileBodies::bytesSent() const
{
    return state_->sent;
}

} // namespace standin
