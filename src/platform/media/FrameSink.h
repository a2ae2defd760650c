#pragma once

#include <QImage>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <vlc/vlc.h>

namespace platform::media {

// Receives the pictures a libVLC player decodes, through libVLC's video
// callbacks, so playback needs no window system. Thread-safe: libVLC calls it
// on its video thread, the rest of the program reads it anywhere.
class FrameSink {
public:
    using Clock = std::chrono::steady_clock;

    FrameSink() = default;
    FrameSink(const FrameSink &) = delete;
    FrameSink &operator=(const FrameSink &) = delete;

    // Makes the player render into this sink. The player keeps a raw pointer:
    // the caller keeps the sink alive while the player may still play.
    void attachTo(libvlc_media_player_t *player);

    // Pictures shown since the start, and when the first one was shown.
    int frameCount() const { return frames_.load(); }
    std::optional<Clock::time_point> firstFrameTime() const;
    // A copy of the last picture's visible part; null before the first. Asks
    // the player for the visible size: call it on the main thread.
    QImage lastFrame() const;
    // The player lets go of the sink (before it is released).
    void detach();

    // Called on libVLC's thread after each picture; set to nothing to stop.
    void setFrameListener(std::function<void()> listener);

private:
    static unsigned format(void **opaque, char *chroma, unsigned *width, unsigned *height,
                           unsigned *pitches, unsigned *lines);
    static void cleanup(void *opaque);
    static void *lock(void *opaque, void **planes);
    static void unlock(void *opaque, void *picture, void *const *planes);
    static void display(void *opaque, void *picture);

    std::atomic<libvlc_media_player_t *> player_{nullptr};
    mutable std::mutex mutex_;
    mutable QSize visible_;
    std::vector<uchar> buffer_;
    unsigned width_ = 0, height_ = 0, pitch_ = 0;
    QImage last_;
    std::optional<Clock::time_point> first_;
    std::mutex listenerMutex_;
    std::function<void()> listener_;
    std::atomic<int> frames_{0};
};

} // namespace platform::media
