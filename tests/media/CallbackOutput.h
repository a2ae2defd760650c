#pragma once

// A video output of the test's own through libVLC's video callbacks, in RV32
// at the decoder's own size (so that the library keeps the output it opens),
// counting the pictures shown. The library closes it (its cleanup callback)
// when the output goes, at the latest inside the stop of its player, which
// holds the library player's lock meanwhile; onClose runs then, on the
// library's thread.
#include <vlc/vlc.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

struct CallbackOutput {
    std::atomic<int> shown{0};
    std::vector<unsigned char> pixels;
    std::function<void()> onClose;

    void attach(libvlc_media_player_t *player)
    {
        libvlc_video_set_callbacks(player, &CallbackOutput::lock, nullptr, &CallbackOutput::display, this);
        libvlc_video_set_format_callbacks(player, &CallbackOutput::setup, &CallbackOutput::cleanup);
    }

private:
    static unsigned setup(void **opaque, char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                          unsigned *lines)
    {
        auto *self = static_cast<CallbackOutput *>(*opaque);
        std::memcpy(chroma, "RV32", 4);
        pitches[0] = *width * 4;
        lines[0] = *height;
        self->pixels.resize(size_t(pitches[0]) * lines[0]);
        return 1;
    }
    static void cleanup(void *opaque)
    {
        auto *self = static_cast<CallbackOutput *>(opaque);
        if (self->onClose)
            self->onClose();
    }
    static void *lock(void *opaque, void **planes)
    {
        planes[0] = static_cast<CallbackOutput *>(opaque)->pixels.data();
        return nullptr;
    }
    static void display(void *opaque, void *) { ++static_cast<CallbackOutput *>(opaque)->shown; }
};
