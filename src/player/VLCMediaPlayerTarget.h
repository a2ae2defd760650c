#pragma once

// What the facade's parts share about libVLC's events: which it listens to,
// and what they reach the facade through.
#include "player/VLCMediaPlayer.h"

#include <memory>

inline constexpr libvlc_event_type_t kVLCMediaPlayerEvents[] = {
    libvlc_MediaPlayerMediaChanged,    // 256
    libvlc_MediaPlayerOpening,         // 258
    libvlc_MediaPlayerBuffering,       // 259
    libvlc_MediaPlayerPlaying,         // 260
    libvlc_MediaPlayerPaused,          // 261
    libvlc_MediaPlayerEndReached,      // 265
    libvlc_MediaPlayerEncounteredError,// 266
    libvlc_MediaPlayerTimeChanged,     // 267
    libvlc_MediaPlayerPositionChanged, // 268
};

// What libVLC's events reach the facade through. It lives until the library's
// player is released (on the control thread), after the facade may have gone.
struct VLCMediaPlayer::Target : std::enable_shared_from_this<Target> {
    // Read and written on the main thread only; libVLC's threads only copy the pointer.
    VLCMediaPlayer *player = nullptr;
    libvlc_media_player_t *instance = nullptr;
};
