#include "player/VLCAudio.h"

int VLCAudio::volume() const { return player_ ? libvlc_audio_get_volume(player_) : -1; }

void VLCAudio::setVolume(int volume)
{
    if (player_)
        libvlc_audio_set_volume(player_, volume);
}

bool VLCAudio::isMuted() const { return player_ && libvlc_audio_get_mute(player_) == 1; }

void VLCAudio::setMute(bool muted)
{
    if (player_)
        libvlc_audio_set_mute(player_, muted ? 1 : 0);
}
