#pragma once

#include <vlc/vlc.h>

// The sound controls of one player.
class VLCAudio {
public:
    explicit VLCAudio(libvlc_media_player_t *player) : player_(player) {}

    // 0 to 200 (per cent); -1 without sound output.
    int volume() const;
    void setVolume(int volume);
    bool isMuted() const;
    void setMute(bool muted);

private:
    libvlc_media_player_t *player_;
};
