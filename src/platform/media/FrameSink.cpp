#include "platform/media/FrameSink.h"
#include "platform/media/VlcCoreBridge.h"

#include <algorithm>
#include <cstring>

namespace platform::media {

namespace {

uchar clamp8(int v)
{
    return uchar(v < 0 ? 0 : v > 255 ? 255 : v);
}

// BT.601, as H.264 cameras send it: studio range (16-235) unless the stream
// says full range. Coefficients in 1/256.
struct Yuv {
    int offset, luma, rv, gu, gv, bu;
};
constexpr Yuv kStudio{16, 298, 409, 100, 208, 516};
constexpr Yuv kFull{0, 256, 359, 88, 183, 454};

QRgb rgbOf(const Yuv &k, int y, int u, int v)
{
    const int c = (y - k.offset) * k.luma + 128;
    const int d = u - 128, e = v - 128;
    return qRgb(clamp8((c + k.rv * e) >> 8), clamp8((c - k.gu * d - k.gv * e) >> 8), clamp8((c + k.bu * d) >> 8));
}

// Source columns for each output column of a nearest-neighbour scale.
std::vector<int> sampleColumns(int visible, int out)
{
    std::vector<int> columns(size_t(out > 0 ? out : 0));
    for (int x = 0; x < out; ++x)
        columns[size_t(x)] = int(qint64(x) * visible / out);
    return columns;
}

} // namespace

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

void FrameSink::detach()
{
    libvlc_media_player_t *player = player_.exchange(nullptr);
    if (player && windowed_)
        libvlc_event_detach(libvlc_media_player_event_manager(player), libvlc_MediaPlayerVout,
                            &FrameSink::videoOutputChanged, this);
}

QSize FrameSink::visibleSize() const
{
    // Decoders hand out pictures with padding rows (640x482 for 640x480); only
    // the player knows the visible size. Asked outside the lock, which libVLC's
    // video thread takes.
    unsigned width = 0, height = 0;
    libvlc_media_player_t *player = queryHolds_.load() > 0 ? nullptr : player_.load();
    const bool known = player && libvlc_video_get_size(player, 0, &width, &height) == 0 && width && height;
    std::lock_guard lock(mutex_);
    if (known)
        visible_ = QSize(int(width), int(height));
    const QSize full{int(width_), int(height_)};
    if (visible_.isValid() && visible_.width() <= full.width() && visible_.height() <= full.height())
        return visible_;
    return full;
}

QImage FrameSink::lastFrame() const
{
    const QSize visible = visibleSize();
    return convert(visible, visible);
}

QImage FrameSink::lastFrameFitted(const QSize &size) const
{
    const QSize visible = visibleSize();
    if (visible.isEmpty() || size.isEmpty())
        return convert(visible, visible);
    return convert(visible, visible.scaled(size, Qt::KeepAspectRatio).boundedTo(visible));
}

QImage FrameSink::convert(const QSize &visible, const QSize &out) const
{
    std::lock_guard lock(mutex_);
    if (!haveFront_ || visible.isEmpty() || out.isEmpty())
        return {};
    return planar_ ? convertPlanar(visible, out) : scaleRgb(visible, out);
}

QImage FrameSink::convertPlanar(const QSize &visible, const QSize &out) const
{
    QImage image(out, QImage::Format_RGB32);
    const Yuv &k = fullRange_ ? kFull : kStudio;
    const uchar *y = front_.data.data();
    const uchar *u = y + size_t(pitchY_) * linesY_;
    const uchar *v = u + size_t(pitchC_) * linesC_;
    const std::vector<int> columns = sampleColumns(visible.width(), out.width());
    for (int row = 0; row < out.height(); ++row) {
        const int sy = int(qint64(row) * visible.height() / out.height());
        const uchar *yRow = y + size_t(sy) * pitchY_;
        const uchar *uRow = u + size_t(sy / 2) * pitchC_;
        const uchar *vRow = v + size_t(sy / 2) * pitchC_;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int x = 0; x < out.width(); ++x) {
            const int sx = columns[size_t(x)];
            line[x] = rgbOf(k, yRow[sx], uRow[sx / 2], vRow[sx / 2]);
        }
    }
    return image;
}

QImage FrameSink::scaleRgb(const QSize &visible, const QSize &out) const
{
    // libVLC's RV32 is 0x00RRGGBB in native order, as QImage's RGB32.
    QImage image(out, QImage::Format_RGB32);
    const std::vector<int> columns = sampleColumns(visible.width(), out.width());
    for (int row = 0; row < out.height(); ++row) {
        const int sy = int(qint64(row) * visible.height() / out.height());
        const auto *source = reinterpret_cast<const quint32 *>(front_.data.data() + size_t(sy) * pitchY_);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int x = 0; x < out.width(); ++x)
            line[x] = 0xff000000u | source[columns[size_t(x)]];
    }
    return image;
}

void FrameSink::setFrameListener(std::function<void()> listener)
{
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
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
    // Our video output offers the visible size. libVLC's memory output (when
    // ours is not installed) offers the decoder's, padding rows included
    // (1920x1088 for 1080p), and would show them: only the visible part, which
    // the stream names (our RTSP access reads it from the parameter sets), is
    // asked for.
    if (libvlc_media_player_t *player = self->player_.load()) {
        if (libvlc_media_t *media = libvlc_media_player_get_media(player)) {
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
    }
    std::lock_guard lock(self->mutex_);
    self->planar_ = planar;
    self->fullRange_ = fullRange;
    self->width_ = *width;
    self->height_ = *height;
    // libVLC's copies work in whole 32-byte rows and 16-line blocks.
    self->linesY_ = (*height + 15) & ~15u;
    if (planar) {
        self->pitchY_ = (*width + 31) & ~31u;
        self->pitchC_ = ((*width + 1) / 2 + 31) & ~31u;
        self->linesC_ = self->linesY_ / 2;
    } else {
        self->pitchY_ = (*width * 4 + 31) & ~31u;
        self->pitchC_ = self->linesC_ = 0;
    }
    pitches[0] = self->pitchY_;
    pitches[1] = pitches[2] = self->pitchC_;
    lines[0] = self->linesY_;
    lines[1] = lines[2] = self->linesC_;
    const size_t bytes = size_t(self->pitchY_) * self->linesY_ + 2 * size_t(self->pitchC_) * self->linesC_;
    self->front_.data.assign(bytes, 0);
    self->back_.data.assign(bytes, 0);
    self->haveFront_ = false;
    return 1;
}

void FrameSink::cleanup(void *) {}

void *FrameSink::lock(void *opaque, void **planes)
{
    auto *self = static_cast<FrameSink *>(opaque);
    // Released in unlock(): libVLC writes the picture between the two.
    self->mutex_.lock();
    uchar *y = self->back_.data.data();
    planes[0] = y;
    planes[1] = y + size_t(self->pitchY_) * self->linesY_;
    planes[2] = static_cast<uchar *>(planes[1]) + size_t(self->pitchC_) * self->linesC_;
    return nullptr;
}

void FrameSink::unlock(void *opaque, void *, void *const *)
{
    static_cast<FrameSink *>(opaque)->mutex_.unlock();
}

uint64_t FrameSink::fingerprintOf(const uchar *data) const
{
    // A sparse sample of every plane: a stalled stream's output shows the very
    // same picture again, while any new camera picture differs in many places.
    const size_t bytes = back_.data.size();
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < bytes; i += 127)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

void FrameSink::display(void *opaque, void *)
{
    auto *self = static_cast<FrameSink *>(opaque);
    {
        std::lock_guard lock(self->mutex_);
        self->back_.fingerprint = self->fingerprintOf(self->back_.data.data());
        if (self->haveFront_ && self->back_.fingerprint == self->front_.fingerprint)
            return;
        std::swap(self->front_, self->back_);
        self->haveFront_ = true;
        // Counted with the swap, so that a reader who finds the count the
        // same before and after taking the picture has that count's picture.
        self->countShown();
    }
    self->tellListener();
}

} // namespace platform::media
