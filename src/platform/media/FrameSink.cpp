#include "platform/media/FrameSink.h"
#include "platform/media/VlcCoreBridge.h"

#include <cstring>

namespace platform::media {

void FrameSink::attachTo(libvlc_media_player_t *player)
{
    player_ = player;
    libvlc_media_player_skip_text_renderer(player);
    libvlc_video_set_callbacks(player, &FrameSink::lock, &FrameSink::unlock, &FrameSink::display, this);
    libvlc_video_set_format_callbacks(player, &FrameSink::format, &FrameSink::cleanup);
}

std::optional<FrameSink::Clock::time_point> FrameSink::firstFrameTime() const
{
    std::lock_guard lock(mutex_);
    return first_;
}

void FrameSink::detach()
{
    player_ = nullptr;
}

QImage FrameSink::lastFrame() const
{
    // Decoders hand out pictures with padding rows (640x482 for 640x480); only
    // the player knows the visible size. Asked outside the lock, which libVLC's
    // video thread takes.
    unsigned width = 0, height = 0;
    libvlc_media_player_t *player = player_;
    const bool known = player && libvlc_video_get_size(player, 0, &width, &height) == 0 && width && height;
    std::lock_guard lock(mutex_);
    if (known)
        visible_ = QSize(int(width), int(height));
    if (visible_.isValid() && visible_.width() <= last_.width() && visible_.height() <= last_.height())
        return last_.copy(QRect(QPoint(0, 0), visible_));
    return last_.copy();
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
    std::memcpy(chroma, "RV32", 4);
    std::lock_guard lock(self->mutex_);
    self->width_ = *width;
    self->height_ = *height;
    // libVLC's converters write whole 32-byte rows and 16-line blocks.
    self->pitch_ = (*width * 4 + 31) & ~31u;
    pitches[0] = self->pitch_;
    lines[0] = (*height + 15) & ~15u;
    self->buffer_.assign(size_t(self->pitch_) * lines[0], 0);
    return 1;
}

void FrameSink::cleanup(void *) {}

void *FrameSink::lock(void *opaque, void **planes)
{
    auto *self = static_cast<FrameSink *>(opaque);
    // Released in unlock(): libVLC writes the picture between the two.
    self->mutex_.lock();
    planes[0] = self->buffer_.data();
    return nullptr;
}

void FrameSink::unlock(void *opaque, void *, void *const *)
{
    static_cast<FrameSink *>(opaque)->mutex_.unlock();
}

void FrameSink::display(void *opaque, void *)
{
    auto *self = static_cast<FrameSink *>(opaque);
    {
        std::lock_guard lock(self->mutex_);
        if (!self->first_)
            self->first_ = Clock::now();
        QImage frame(self->buffer_.data(), int(self->width_), int(self->height_), int(self->pitch_),
                     QImage::Format_RGB32);
        self->last_ = frame.copy();
        ++self->frames_;
    }
    // Held while calling, so that clearing the listener waits for a running call.
    std::lock_guard lock(self->listenerMutex_);
    if (self->listener_)
        self->listener_();
}

} // namespace platform::media
