#include "common/HostileBodies.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace standin {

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
    static const std::string block(64 * 1024, '\x55');
    switch (kind) {
    case Kind::Huge:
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
    case Kind::Trickle:
        res.set_chunked_content_provider(
            contentType,
            [state](size_t, httplib::DataSink &sink) {
                return state->pause(state->trickleMs) && state->write(sink, block.data(), 1);
            },
            release);
        break;
    }
}

void HostileBodies::setTrickleInterval(int milliseconds)
{
    state_->trickleMs = milliseconds;
}

void HostileBodies::stop()
{
    state_->stopping = true;
}

void HostileBodies::resume()
{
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
