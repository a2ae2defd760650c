#include "platform/media/FrameSink.h"

#include "platform/foundation/Log.h"
#include "platform/media/VlcCoreBridge.h"

#include <cstring>
#include <utility>

namespace platform::media {

namespace {

std::atomic<size_t> pictureByteLimit{FrameSink::kPictureByteLimit};

} // namespace

// What one video output writes into. libVLC's format callback may name an
// opaque of its own for the output it opens: each output gets a writer, used
// by that output's thread alone, so two players drawing into one view (one
// stopping as the next starts) never write into each other's planes.
struct FrameSink::Writer {
    FrameSink *sink = nullptr;
    PictureLayout layout;
    // Written by the output between lock() and unlock().
    std::shared_ptr<SinkPicture> next;
    std::optional<uint64_t> lastFingerprint;
    bool fresh = false;
    QImage painted;
};

void FrameSink::setPictureByteLimit(size_t bytes)
{
    pictureByteLimit = bytes ? bytes : kPictureByteLimit;
}

void FrameSink::attachTo(libvlc_media_player_t *player)
{
    player_ = player;
    libvlc_media_player_skip_text_renderer(player);
    libvlc_media_player_show_whole_pictures_only(player);
    libvlc_video_set_callbacks(player, &FrameSink::lock, &FrameSink::unlock, &FrameSink::display, this);
    libvlc_video_set_format_callbacks(player, &FrameSink::format, &FrameSink::cleanup);
    libvlc_media_player_take_decoder_pictures(player);
}

void FrameSink::attachToWindow(libvlc_media_player_t *player, uint32_t xwindow)
{
    player_ = player;
    windowed_ = true;
    libvlc_media_player_skip_text_renderer(player);
    libvlc_media_player_show_whole_pictures_only(player);
    // Taps on the picture belong to the program, not to the library.
    libvlc_video_set_mouse_input(player, 0);
    libvlc_video_set_key_input(player, 0);
    libvlc_media_player_set_xwindow(player, xwindow);
    libvlc_event_attach(libvlc_media_player_event_manager(player), libvlc_MediaPlayerVout,
                        &FrameSink::videoOutputChanged, this);
}

void FrameSink::detach(libvlc_media_player_t *player)
{
    if (!player)
        return;
    libvlc_media_player_t *expected = player;
    player_.compare_exchange_strong(expected, nullptr);
    // The listener is undone on this player's own events only.
    if (windowed_)
        libvlc_event_detach(libvlc_media_player_event_manager(player), libvlc_MediaPlayerVout,
                            &FrameSink::videoOutputChanged, this);
}

void FrameSink::videoOutputChanged(const libvlc_event_t *event, void *opaque)
{
    // The output is made for the first picture decoded, and pictures start at
    // a keyframe: the window shows a whole picture from here on.
    if (event->u.media_player_vout.new_count > 0)
        static_cast<FrameSink *>(opaque)->pictureShown();
}

void FrameSink::countShown()
{
    const auto now = Clock::now();
    if (!first_)
        first_ = now;
    last_ = now;
    ++frames_;
}

void FrameSink::pictureShown()
{
    {
        std::lock_guard lock(mutex_);
        countShown();
    }
    tellListener();
}

void FrameSink::tellListener()
{
    // Held while calling, so that clearing the listener waits for a running call.
    std::lock_guard lock(listenerMutex_);
    if (listener_)
        listener_();
}

std::optional<FrameSink::Clock::time_point> FrameSink::firstFrameTime() const
{
    std::lock_guard lock(mutex_);
    return first_;
}

std::optional<FrameSink::Clock::time_point> FrameSink::lastFrameTime() const
{
    std::lock_guard lock(mutex_);
    return last_;
}

void FrameSink::setShownSize(const QSize &pixels)
{
    const QSize size = pixels.isValid() ? pixels : QSize(0, 0);
    shownSize_ = uint64_t(uint32_t(size.width())) << 32 | uint32_t(size.height());
}

QImage FrameSink::paintedPicture() const
{
    std::lock_guard lock(mutex_);
    return painted_;
}

std::shared_ptr<const SinkPicture> FrameSink::shownPicture() const
{
    std::lock_guard lock(mutex_);
    return shown_;
}

QSize FrameSink::visibleSize(const SinkPicture &picture) const
{
    // Decoders hand out pictures with padding rows (640x482 for 640x480); only
    // the player knows the visible size. Asked outside the lock, which libVLC's
    // video thread takes.
    unsigned width = 0, height = 0;
    libvlc_media_player_t *player = queryHolds_.load() > 0 ? nullptr : player_.load();
    const bool known = player && libvlc_video_get_size(player, 0, &width, &height) == 0 && width && height;
    const QSize full = picture.layout.size();
    std::lock_guard lock(mutex_);
    if (known)
        visible_ = QSize(int(width), int(height));
    if (visible_.isValid() && visible_.width() <= full.width() && visible_.height() <= full.height())
        return visible_;
    return full;
}

QImage FrameSink::lastFrame() const
{
    const std::shared_ptr<const SinkPicture> picture = shownPicture();
    if (!picture)
        return {};
    const QSize visible = visibleSize(*picture);
    return picture->toImage(visible, visible);
}

QImage FrameSink::lastFrameFitted(const QSize &size) const
{
    const std::shared_ptr<const SinkPicture> picture = shownPicture();
    if (!picture)
        return {};
    const QSize visible = visibleSize(*picture);
    return picture->toImage(visible, size.isEmpty() ? visible : fittedSize(visible, size));
}

void FrameSink::setFrameListener(std::function<void()> listener)
{
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

void FrameSink::croppedToTrack(unsigned *width, unsigned *height) const
{
    // Our video output offers the visible size. libVLC's memory output (when
    // ours is not installed) offers the decoder's, padding rows included
    // (1920x1088 for 1080p), and would show them: only the visible part, which
    // the stream names (our RTSP access reads it from the parameter sets), is
    // asked for.
    libvlc_media_player_t *player = player_.load();
    libvlc_media_t *media = player ? libvlc_media_player_get_media(player) : nullptr;
    if (!media)
        return;
    libvlc_media_track_t **tracks = nullptr;
    const unsigned count = libvlc_media_tracks_get(media, &tracks);
    for (unsigned i = 0; i < count; ++i) {
        const libvlc_media_track_t *t = tracks[i];
        if (t->i_type == libvlc_track_video && t->video->i_width && t->video->i_height
            && t->video->i_width <= *width && t->video->i_height <= *height) {
            *width = t->video->i_width;
            *height = t->video->i_height;
            break;
        }
    }
    libvlc_media_tracks_release(tracks, count);
    libvlc_media_release(media);
}

unsigned FrameSink::format(void **opaque, char *chroma, unsigned *width, unsigned *height,
                           unsigned *pitches, unsigned *lines)
{
    auto *self = static_cast<FrameSink *>(*opaque);
    // Offered the decoder's own layout, the sink takes it as it is, so that
    // libVLC converts nothing; anything but 4:2:0 comes as RGB.
    const bool fullRange = !std::memcmp(chroma, "J420", 4);
    const bool planar = fullRange || !std::memcmp(chroma, "I420", 4);
    if (!planar)
        std::memcpy(chroma, "RV32", 4);
    self->croppedToTrack(width, height);
    const PictureLayout layout = PictureLayout::of(planar, fullRange, *width, *height);
    if (layout.bytes() > pictureByteLimit.load()) {
        // The library asks again for each picture it decodes: said once a size.
        const uint64_t refused = uint64_t(*width) << 32 | *height;
        if (self->refusedSize_.exchange(refused) != refused)
            platform::Log::write(QStringLiteral("A picture of %1x%2 takes %3 MiB, more than the %4 MiB the player "
                                                "shows: its video is not shown")
                                     .arg(*width)
                                     .arg(*height)
                                     .arg(double(layout.bytes()) / (1 << 20), 0, 'f', 1)
                                     .arg(double(pictureByteLimit.load()) / (1 << 20), 0, 'f', 1));
        return 0;
    }
    pitches[0] = layout.pitchY;
    pitches[1] = pitches[2] = layout.pitchC;
    lines[0] = layout.linesY;
    lines[1] = lines[2] = layout.linesC;
    auto *writer = new Writer;
    writer->sink = self;
    writer->layout = layout;
    *opaque = writer;
    // A new output starts a new stream: the last one's picture is not shown
    // again before this one's first.
    std::shared_ptr<SinkPicture> previous;
    QImage painted;
    {
        std::lock_guard lock(self->mutex_);
        previous = std::move(self->shown_);
        std::swap(painted, self->painted_);
    }
    return 1;
}

void FrameSink::cleanup(void *opaque)
{
    delete static_cast<Writer *>(opaque);
}

void *FrameSink::lock(void *opaque, void **planes)
{
    auto *writer = static_cast<Writer *>(opaque);
    if (!writer->next) {
        writer->next = std::make_shared<SinkPicture>();
        writer->next->layout = writer->layout;
        writer->next->data.assign(writer->layout.bytes(), 0);
    }
    const PictureLayout &l = writer->layout;
    uchar *y = writer->next->data.data();
    planes[0] = y;
    planes[1] = y + size_t(l.pitchY) * l.linesY;
    planes[2] = static_cast<uchar *>(planes[1]) + size_t(l.pitchC) * l.linesC;
    return nullptr;
}

void FrameSink::unlock(void *opaque, void *, void *const *)
{
    // The picture is whole: on this thread, before its time to be shown, it
    // is told apart from the last and converted for painting.
    auto *writer = static_cast<Writer *>(opaque);
    SinkPicture &picture = *writer->next;
    picture.fingerprint = picture.computeFingerprint();
    writer->fresh = picture.fingerprint != writer->lastFingerprint;
    if (!writer->fresh)
        return;
    const uint64_t shown = writer->sink->shownSize_.load();
    const QSize visible = picture.layout.size();
    writer->painted = picture.toImage(visible, fittedSize(visible, QSize(int(shown >> 32), int(uint32_t(shown)))));
}

void FrameSink::display(void *opaque, void *)
{
    auto *writer = static_cast<Writer *>(opaque);
    if (!writer->fresh || !writer->next)
        return;
    writer->fresh = false;
    writer->lastFingerprint = writer->next->fingerprint;
    writer->sink->publish(*writer);
}

void FrameSink::publish(Writer &writer)
{
    std::shared_ptr<SinkPicture> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(shown_, std::move(writer.next));
        std::swap(painted_, writer.painted);
        // Counted with the swap, so that a reader who finds the count the
        // same before and after taking the picture has that count's picture.
        countShown();
    }
    // The picture that stepped down is written again unless a reader still
    // holds it (or it is of another output's layout); else it goes here.
    if (previous && previous.use_count() == 1 && previous->layout == writer.layout)
        writer.next = std::move(previous);
    tellListener();
}

} // namespace platform::media
