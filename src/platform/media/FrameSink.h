#pragma once

#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <vlc/vlc.h>

namespace platform::media {

// Receives the pictures a libVLC player decodes, through libVLC's video
// callbacks, so playback needs no window system. Pictures arrive as the
// decoder makes them (planar 4:2:0, cropped to their visible part by our video
// output), so the library converts and scales nothing; only what is painted or
// asked for is turned into RGB, at the size wanted. Pictures of any other
// layout are taken as RGB, converted by the library.
// Thread-safe: libVLC calls it on its video thread, the rest of the program
// reads it anywhere.
class FrameSink {
public:
    using Clock = std::chrono::steady_clock;

    FrameSink() = default;
    FrameSink(const FrameSink &) = delete;
    FrameSink &operator=(const FrameSink &) = delete;

    // Makes the player render into this sink. The player keeps a raw pointer:
    // the caller keeps the sink alive while the player may still play.
    void attachTo(libvlc_media_player_t *player);
    // Lets the player draw into a native X11 window itself, as desktop players
    // do; the sink then only learns of the first picture (frameCount() 1).
    void attachToWindow(libvlc_media_player_t *player, uint32_t xwindow);

    // New pictures shown since the start (the video output showing the same
    // picture again, as it does while a stream stalls, does not count), and
    // when the first one was shown. A picture is counted as it takes the
    // place of the last one: the same count read before and after
    // lastFrame() means the frame is that count's picture.
    int frameCount() const { return frames_.load(); }
    std::optional<Clock::time_point> firstFrameTime() const;
    // When the last new picture was shown.
    std::optional<Clock::time_point> lastFrameTime() const;
    // A copy of the last picture's visible part; null before the first. Asks
    // the player for the visible size: call it on the main thread.
    QImage lastFrame() const;
    // The last picture scaled to fit the size, keeping its aspect; null before
    // the first. Cheap for sizes below the picture's.
    QImage lastFrameFitted(const QSize &size) const;
    // The player lets go of the sink (before it is released).
    void detach();
    // While a control call (a stop above all) is to run on the player, libVLC
    // may hold the lock its queries need until the input has ended: the sink
    // then asks the player nothing, and keeps the visible size it knows. One
    // holdQueries() before each call is posted, one releaseQueries() after it ran.
    void holdQueries() { queryHolds_.fetch_add(1); }
    void releaseQueries() { queryHolds_.fetch_sub(1); }

    // Called on libVLC's thread after each new picture; set to nothing to stop.
    void setFrameListener(std::function<void()> listener);

private:
    struct Planes {
        std::vector<uchar> data;
        uint64_t fingerprint = 0;
    };

    static unsigned format(void **opaque, char *chroma, unsigned *width, unsigned *height,
                           unsigned *pitches, unsigned *lines);
    static void cleanup(void *opaque);
    static void *lock(void *opaque, void **planes);
    static void unlock(void *opaque, void *picture, void *const *planes);
    static void display(void *opaque, void *picture);
    static void videoOutputChanged(const libvlc_event_t *event, void *opaque);
    void pictureShown();
    void countShown();  // with mutex_ held
    void tellListener();

    uint64_t fingerprintOf(const uchar *data) const;
    QSize visibleSize() const;
    QImage convert(const QSize &visible, const QSize &out) const;
    QImage convertPlanar(const QSize &visible, const QSize &out) const;
    QImage scaleRgb(const QSize &visible, const QSize &out) const;

    std::atomic<libvlc_media_player_t *> player_{nullptr};
    std::atomic<int> queryHolds_{0};
    bool windowed_ = false;
    mutable std::mutex mutex_;
    mutable QSize visible_;
    Planes front_, back_;
    bool haveFront_ = false;
    // Planar 4:2:0, studio range (I420) or full range (J420); else RGB32.
    bool planar_ = true;
    bool fullRange_ = false;
    unsigned width_ = 0, height_ = 0;
    unsigned pitchY_ = 0, pitchC_ = 0, linesY_ = 0, linesC_ = 0;
    std::optional<Clock::time_point> first_, last_;
    std::mutex listenerMutex_;
    std::function<void()> listener_;
    std::atomic<int> frames_{0};
};

} // namespace platform::media
