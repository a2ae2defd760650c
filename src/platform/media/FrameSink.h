#pragma once

#include "platform/media/FrameSinkPicture.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <vlc/vlc.h>

namespace platform::media {

// Receives the pictures a libVLC player decodes, through libVLC's video
// callbacks, so playback needs no window system. Pictures arrive as the
// decoder makes them (planar 4:2:0, cropped to their visible part by our video
// output), so the library converts and scales nothing; pictures of any other
// layout are taken as RGB, converted by the library.
// Each new picture is turned into RGB at the size it is shown at on the video
// output's thread, as it arrives: whoever paints only takes the finished image.
// Thread-safe: libVLC calls it on its video thread, the rest of the program
// reads it anywhere; no reader waits while a picture is copied or converted.
class FrameSink {
public:
    using Clock = std::chrono::steady_clock;

    // The most memory one picture may take in the sink (its three planes, or
    // its RGB): 32 MiB, a 22-megapixel 4:2:0 picture (cameras' largest, 4K
    // and 12 MP fisheyes, fit) or an 8-megapixel RGB one. The sink holds two
    // (the one shown and the one being written); a larger picture is refused,
    // so nothing is shown of it.
    static constexpr size_t kPictureByteLimit = size_t(32) << 20;
    // Changes the limit for the whole program (tests); 0 restores it.
    static void setPictureByteLimit(size_t bytes);

    FrameSink() = default;
    FrameSink(const FrameSink &) = delete;
    FrameSink &operator=(const FrameSink &) = delete;

    // Makes the player render into this sink. The player keeps a raw pointer:
    // the caller keeps the sink alive while the player may still play.
    void attachTo(libvlc_media_player_t *player);
    // Lets the player draw into a native X11 window itself, as desktop players
    // do; the sink then only learns of the first picture (frameCount() 1).
    void attachToWindow(libvlc_media_player_t *player, uint32_t xwindow);
    // That player lets go of the sink (before it is released). A view used by
    // another player since keeps it: only what tied this player is undone.
    void detach(libvlc_media_player_t *player);
    // Whether a player draws into a window itself (frameCount() then stops at
    // each output's first picture).
    bool drawsIntoWindow() const { return windowed_.load(); }

    // New pictures shown since the start (the video output showing the same
    // picture again, as it does while a stream stalls, does not count), and
    // when the first one was shown. A picture is counted as it takes the
    // place of the last one: the same count read before and after
    // lastFrame() means the frame is that count's picture.
    int frameCount() const { return frames_.load(); }
    std::optional<Clock::time_point> firstFrameTime() const;
    // When the last new picture was shown.
    std::optional<Clock::time_point> lastFrameTime() const;

    // The size, in device pixels, the pictures are painted at; each new
    // picture is converted to fit it, keeping its aspect and never enlarged.
    // Nothing is converted for painting while it is empty.
    void setShownSize(const QSize &pixels);
    // The last picture as converted for painting; null before the first (or
    // while no size is shown). Cheap: the image is shared, not copied.
    QImage paintedPicture() const;

    // For inspection: a copy of the last picture's visible part; null before
    // the first. Converted on the calling thread, from the picture shown, with
    // no lock held. Asks the player for the visible size: call it on the main
    // thread.
    QImage lastFrame() const;
    // The last picture scaled to fit the size, keeping its aspect; null before
    // the first.
    QImage lastFrameFitted(const QSize &size) const;

    // While a control call (a stop above all) is to run on the player, libVLC
    // may hold the lock its queries need until the input has ended: the sink
    // then asks the player nothing, and keeps the visible size it knows. One
    // holdQueries() before each call is posted, one releaseQueries() after it ran.
    void holdQueries() { queryHolds_.fetch_add(1); }
    void releaseQueries() { queryHolds_.fetch_sub(1); }

    // Called on libVLC's thread after each new picture; set to nothing to stop.
    void setFrameListener(std::function<void()> listener);

private:
    struct Writer;

    static unsigned format(void **opaque, char *chroma, unsigned *width, unsigned *height,
                           unsigned *pitches, unsigned *lines);
    static void cleanup(void *opaque);
    static void *lock(void *opaque, void **planes);
    static void unlock(void *opaque, void *picture, void *const *planes);
    static void display(void *opaque, void *picture);
    static void videoOutputChanged(const libvlc_event_t *event, void *opaque);
    void croppedToTrack(unsigned *width, unsigned *height) const;
    void publish(Writer &writer);
    void pictureShown();
    void countShown();  // with mutex_ held
    void tellListener();

    std::shared_ptr<const SinkPicture> shownPicture() const;
    QSize visibleSize(const SinkPicture &picture) const;

    std::atomic<libvlc_media_player_t *> player_{nullptr};
    std::atomic<int> queryHolds_{0};
    std::atomic<bool> windowed_{false};
    // Both as one value, so the video thread reads a size that was set.
    std::atomic<uint64_t> shownSize_{0};
    std::atomic<uint64_t> refusedSize_{0};
    // Held only to take or swap a shared picture or a time, never while a
    // picture is copied or converted.
    mutable std::mutex mutex_;
    mutable QSize visible_;
    std::shared_ptr<SinkPicture> shown_;
    QImage painted_;
    std::optional<Clock::time_point> first_, last_;
    std::mutex listenerMutex_;
    std::function<void()> listener_;
    std::atomic<int> frames_{0};
};

} // namespace platform::media
