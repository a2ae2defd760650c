// libVLC's events, from its threads to the facade's state on the main
// thread, and from there to the facade's observers.
#include "player/VLCMediaPlayerTarget.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/VlcCoreBridge.h"

#include <cmath>
#include <cstdlib>


void VLCMediaPlayer::handleEvent(const libvlc_event_t *event, void *opaque)
{
    // libVLC's thread: build the values and queue the calls, nothing more.
    auto target = static_cast<Target *>(opaque)->shared_from_this();
    switch (event->type) {
    case libvlc_MediaPlayerMediaChanged: {
        auto media = platform::media::VLCMedia::mediaWithDescriptor(event->u.media_player_media_changed.new_media);
        platform::dispatchToMain([target, media] {
            VLCMediaPlayer *player = target->player;
            if (!player)
                return;
            // Every media change is the facade's own, and media_ already holds
            // the last one asked for: the event of an earlier one, arriving
            // after a later was set, says nothing new.
            const libvlc_media_t *current = player->media_ ? player->media_->libVLCMediaDescriptor() : nullptr;
            const libvlc_media_t *changed = media ? media->libVLCMediaDescriptor() : nullptr;
            if (changed == current)
                Q_EMIT player->mediaChanged();
        });
        return;
    }
    case libvlc_MediaPlayerTimeChanged: {
        const qint64 ms = event->u.media_player_time_changed.new_time;
        platform::dispatchToMain([target, ms] {
            if (target->player)
                target->player->deliverTime(ms);
        });
        return;
    }
    case libvlc_MediaPlayerPositionChanged: {
        const float position = event->u.media_player_position_changed.new_position;
        platform::dispatchToMain([target, position] {
            if (VLCMediaPlayer *player = target->player) {
                player->position_ = position;
                Q_EMIT player->positionChanged();
            }
        });
        return;
    }
    default:
        break;
    }

    int state;
    std::optional<QString> error;
    std::optional<float> buffering;
    switch (event->type) {
    case libvlc_MediaPlayerEndReached: state = PlayerStateStopped; break;
    case libvlc_MediaPlayerOpening: state = PlayerStateOpening; break;
    case libvlc_MediaPlayerBuffering:
        state = PlayerStateBuffering;
        // The screen shows whole percentages.
        buffering = std::trunc(event->u.media_player_buffering.new_cache);
        break;
    case libvlc_MediaPlayerPlaying: state = PlayerStatePlaying; break;
    case libvlc_MediaPlayerPaused: state = PlayerStatePaused; break;
    case libvlc_MediaPlayerEncounteredError: {
        state = PlayerStateError;
        // The input still exists while its error is being reported.
        char *text = libvlc_media_player_get_resultString(target->instance);
        error = QString::fromLocal8Bit(text ? text : "");
        std::free(text);
        break;
    }
    default:
        platform::Log::write(QStringLiteral("%1: Unknown event").arg(QLatin1String("HandleMediaInstanceStateChanged")));
        return;
    }
    platform::dispatchToMain([target, state, error, buffering] {
        if (target->player)
            target->player->deliverState(state, error, buffering);
    });
}

void VLCMediaPlayer::deliverState(int state, std::optional<QString> error, std::optional<float> buffering)
{
    if (error)
        errDescript_ = *error;
    if (buffering)
        bufferring_ = *buffering;
    cachedState_ = state;
    notifyObservers(kVLCMediaPlayerStateChanged);
}

void VLCMediaPlayer::deliverTime(qint64 ms)
{
    cachedTime_ = VLCTime(ms);
    // The remaining time needs a position to divide by.
    if (position_ > 0)
        cachedRemainingTime_ = VLCTime(qint64(-(double(ms) / position_ * (1.0 - position_))));
    else
        cachedRemainingTime_ = VLCTime::nullTime();
    notifyObservers(kVLCMediaPlayerTimeChanged);
}

void VLCMediaPlayer::notifyObservers(const QString &name)
{
    // A slot, an observer or the delegate may destroy the player: after each
    // is told, nothing of the player is touched unless it is still there,
    // which the target, held here, tells.
    const std::shared_ptr<Target> target = target_;
    const bool state = name == kVLCMediaPlayerStateChanged;
    if (state) {
        Q_EMIT stateChanged();
    } else {
        Q_EMIT timeChanged();
        if (!target->player)
            return;
        Q_EMIT remainingTimeChanged();
    }
    if (!target->player)
        return;
    platform::NotificationCenter::defaultCenter().post(
        name, {{QStringLiteral("object"), QVariant::fromValue(static_cast<QObject *>(this))}});
    if (!target->player)
        return;
    if (VLCMediaPlayerDelegate *delegate = delegate_) {
        if (state)
            delegate->mediaPlayerStateChanged(this);
        else
            delegate->mediaPlayerTimeChanged(this);
    }
}
