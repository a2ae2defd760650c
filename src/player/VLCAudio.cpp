/*
 * Sets one player's sound through its control queue. The getters answer -1 or not muted unless the
 * player's input is reachable, so no read waits on a running stop.
 */
#include "player/VLCAudio.h"

#include "player/VLCMediaPlayer.h"

int VLCAudio::volume() const
{
    return player_->inputReachable() ? libvlc_audio_get_volume(player_->instance_) : -1;
}

void VLCAudio::setVolume(int volume)
{
    player_->control([volume](libvlc_media_player_t *instance) { libvlc_audio_set_volume(instance, volume); });
}

bool VLCAudio::isMuted() const
{
    return player_->inputReachable() && libvlc_audio_get_mute(player_->instance_) == 1;
}

void VLCAudio::setMute(bool muted)
{
    player_->control([muted](libvlc_media_player_t *instance) { libvlc_audio_set_mute(instance, muted ? 1 : 0); });
}
