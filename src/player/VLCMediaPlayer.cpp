#include "player/VLCMediaPlayerTarget.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgramEnd.h"
#include "platform/media/VLCLibrary.h"
#include "platform/media/VlcCoreBridge.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>
#include <cstdlib>

namespace {

// The facades alive, on the main thread, so that a failed sound output can be
// switched off in each of them.
std::vector<VLCMediaPlayer *> &livePlayers()
{
    static std::vector<VLCMediaPlayer *> players;
    return players;
}

// Whether atApplicationEnd is on the application's end routines, which Qt
// takes off its list as it runs them: each application gets it anew.
bool endRoutineAdded = false;

void atApplicationEnd()
{
    endRoutineAdded = false;
    if (VLCMediaPlayer::releaseAll())
        return;
    // A stop left running may still log while the program's statics go.
    platform::media::VLCLibrary::stopLogging();
}

// Releases posted for players that draw into a window themselves, not yet
// run to their end: the library's window output may still be closing.
std::atomic<int> windowReleasesRunning{0};

// What a play the library refused reports, as its error text.
const QString kPlayRefused = QStringLiteral("The library's player did not start");

} // namespace


VLCMediaPlayer::VLCMediaPlayer(QObject *parent) : VLCMediaPlayer(nullptr, parent) {}

VLCMediaPlayer::VLCMediaPlayer(QWidget *drawable, QObject *parent)
    : QObject(parent), target_(std::make_shared<Target>())
{
    target_->player = this;
    if (libvlc_instance_t *library = platform::media::VLCLibrary::sharedInstance())
        instance_ = libvlc_media_player_new(library);
    target_->instance = instance_;
    if (instance_) {
        control_ = std::make_unique<platform::media::ControlQueue>();
        libvlc_event_manager_t *events = libvlc_media_player_event_manager(instance_);
        for (libvlc_event_type_t type : kVLCMediaPlayerEvents)
            libvlc_event_attach(events, type, &VLCMediaPlayer::handleEvent, target_.get());
        libvlc_media_player_prefer_software_decoding(instance_);
        libvlc_media_player_keep_ffmpeg_quiet(instance_);
    }
    static std::once_flag soundWatch;
    std::call_once(soundWatch, [] {
        // A sound output that fails is retried for every block of sound; it
        // is switched off once, in every player.
        platform::media::VLCLibrary::setSoundOutputFailedHandler([] {
            platform::dispatchToMain([] {
                platform::Log::write(QStringLiteral("The sound output failed; playing without sound"));
                for (VLCMediaPlayer *player : livePlayers())
                    if (player->instance_)
                        player->control(libvlc_media_player_switch_off_audio);
            });
        });
    });
    auto &players = livePlayers();
    if (!endRoutineAdded) {
        endRoutineAdded = true;
        qAddPostRoutine(&atApplicationEnd);
    }
    players.push_back(this);
    setDrawable(drawable);
}

VLCMediaPlayer::~VLCMediaPlayer()
{
    auto &players = livePlayers();
    players.erase(std::remove(players.begin(), players.end(), this), players.end());
    target_->player = nullptr;
    delegate_ = nullptr;
    if (!instance_)
        return;
    const libvlc_state_t state = libvlc_media_player_get_state(instance_);
    if (!stopAsked_ && state != libvlc_Stopped && state != libvlc_NothingSpecial)
        platform::Log::write(QStringLiteral("You released the media player before ensuring that it is stopped"));
    releaseLibrary();
}

void VLCMediaPlayer::releaseLibrary()
{
    if (!instance_)
        return;
    // The stop and the release run after the calls posted before, on the
    // control thread; the queue is let go of without waiting for them.
    const bool drawsIntoWindow = std::any_of(sinks_.begin(), sinks_.end(),
                                             [](const auto &sink) { return sink->drawsIntoWindow(); });
    if (drawsIntoWindow)
        ++windowReleasesRunning;
    for (const auto &sink : sinks_)
        sink->holdQueries();
    control_->post([target = target_, sinks = std::move(sinks_), drawsIntoWindow] {
        libvlc_media_player_t *instance = target->instance;
        libvlc_media_player_stop(instance);
        // Detaching waits for a handler that is running, so none runs after this.
        libvlc_event_manager_t *events = libvlc_media_player_event_manager(instance);
        for (libvlc_event_type_t type : kVLCMediaPlayerEvents)
            libvlc_event_detach(events, type, &VLCMediaPlayer::handleEvent, target.get());
        for (const auto &sink : sinks) {
            sink->detach(instance);
            sink->releaseQueries();
        }
        libvlc_media_player_release(instance);
        if (drawsIntoWindow)
            --windowReleasesRunning;
    });
    sinks_.clear();
    control_.reset();
    instance_ = nullptr;
}

bool VLCMediaPlayer::releaseAll()
{
    // A player nobody deleted: nothing of it reaches its delegate any more,
    // and its library player goes now, while the windows it may draw into
    // still exist.
    for (VLCMediaPlayer *player : livePlayers()) {
        player->target_->player = nullptr;
        player->releaseLibrary();
    }
    if (platform::media::ControlQueue::waitAtEnd())
        return true;
    // The library's output in a window the window system is about to take
    // away, with its driver, would crash the program's end: the end stops
    // here, with the program's status.
    if (windowReleasesRunning > 0) {
        platform::Log::write(QStringLiteral("The application ends with a player still closing its window"));
        platform::endProcessNow(platform::exitStatus());
    }
    platform::Log::write(QStringLiteral("The application ends with a player's stop still running"));
    return false;
}

void VLCMediaPlayer::control(std::function<void(libvlc_media_player_t *)> call)
{
    if (!instance_)
        return;
    // The sinks ask the library's player nothing until the call has run.
    ++*controlsPending_;
    for (const auto &sink : sinks_)
        sink->holdQueries();
    control_->post([instance = instance_, call = std::move(call), sinks = sinks_, pending = controlsPending_] {
        call(instance);
        for (const auto &sink : sinks)
            sink->releaseQueries();
        --*pending;
    });
}

void VLCMediaPlayer::setDrawable(QWidget *view)
{
    drawable_ = view;
    if (!view || !instance_)
        return;
    auto *surface = platform::media::VideoSurface::surfaceFor(view);
    surface->attachPlayer(instance_);
    sinks_.push_back(surface->frameSink());
}

std::shared_ptr<platform::media::FrameSink> VLCMediaPlayer::frameSink() const
{
    return sinks_.empty() ? nullptr : sinks_.back();
}

void VLCMediaPlayer::setTcpMode(int tcp)
{
    if (instance_)
        libvlc_media_player_set_rtspTcp(instance_, tcp);
}

void VLCMediaPlayer::setMedia(std::shared_ptr<VLCMedia> media)
{
    if (media == media_)
        return;
    if (media && media_ && media->libVLCMediaDescriptor() == media_->libVLCMediaDescriptor())
        return;
    media_ = std::move(media);
    // Replacing the media stops the play of the one before.
    control([media = media_](libvlc_media_player_t *instance) {
        libvlc_media_player_set_media(instance, media ? media->libVLCMediaDescriptor() : nullptr);
    });
    Q_EMIT mediaChanged();
}

bool VLCMediaPlayer::play()
{
    if (!instance_) {
        // The library never started: the screen shows it like any failed play.
        auto target = target_;
        const QString error = platform::media::VLCLibrary::startError();
        platform::dispatchToMain([target, error] {
            if (target->player)
                target->player->deliverState(PlayerStateError, error, std::nullopt);
        });
        return false;
    }
    if (!media_)
        return false;
    stopAsked_ = false;
    const bool sound = platform::media::VLCLibrary::soundOutputUsable();
    // The transport in force now, whatever is set while the play waits.
    const int tcp = libvlc_media_player_get_rtspTcp(instance_);
    control([sound, tcp, target = target_](libvlc_media_player_t *instance) {
        if (!sound)
            libvlc_media_player_switch_off_audio(instance);
        libvlc_media_player_pin_rtspTcp(instance, tcp);
        if (libvlc_media_player_play(instance) == 0)
            return;
        // libVLC 3 sends no event for a play it refused.
        platform::dispatchToMain([target] {
            if (target->player)
                target->player->deliverState(PlayerStateError, kPlayRefused, std::nullopt);
        });
        platform::Log::write(kPlayRefused);
    });
    return true;
}

void VLCMediaPlayer::stop()
{
    stopAsked_ = true;
    control(libvlc_media_player_stop);
}

void VLCMediaPlayer::pause()
{
    control(libvlc_media_player_pause);
}

bool VLCMediaPlayer::isPlaying() const
{
    return cachedState_ == PlayerStateOpening || cachedState_ == PlayerStateBuffering
           || cachedState_ == PlayerStatePlaying;
}

void VLCMediaPlayer::jumpForward(int seconds)
{
    if (isSeekable())
        setTime(VLCTime(time().intValue() + qint64(seconds) * 1000));
}

void VLCMediaPlayer::jumpBackward(int seconds)
{
    if (isSeekable())
        setTime(VLCTime(time().intValue() - qint64(seconds) * 1000));
}

void VLCMediaPlayer::setTime(const VLCTime &time)
{
    if (inputReachable())
        libvlc_media_player_set_time(instance_, time.intValue());
}

void VLCMediaPlayer::setPosition(float position)
{
    if (inputReachable())
        libvlc_media_player_set_position(instance_, position);
}

void VLCMediaPlayer::setRate(float rate)
{
    control([rate](libvlc_media_player_t *instance) { libvlc_media_player_set_rate(instance, rate); });
}

float VLCMediaPlayer::rate() const { return instance_ ? libvlc_media_player_get_rate(instance_) : 1.0f; }
bool VLCMediaPlayer::isSeekable() const
{
    return inputReachable() && libvlc_media_player_is_seekable(instance_);
}
bool VLCMediaPlayer::canPause() const { return inputReachable() && libvlc_media_player_can_pause(instance_); }
bool VLCMediaPlayer::willPlay() const { return inputReachable() && libvlc_media_player_will_play(instance_); }
bool VLCMediaPlayer::hasVideoOut() const
{
    return inputReachable() && libvlc_media_player_has_vout(instance_) > 0;
}
float VLCMediaPlayer::framesPerSecond() const
{
    if (!inputReachable())
        return 0.0f;
    // libVLC 3 keeps the call only for compatibility; it still answers.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return libvlc_media_player_get_fps(instance_);
    QT_WARNING_POP
}

void VLCMediaPlayer::gotoNextFrame()
{
    if (inputReachable())
        libvlc_media_player_next_frame(instance_);
}

std::optional<QSizeF> VLCMediaPlayer::videoSize() const
{
    unsigned width = 0, height = 0;
    if (!inputReachable() || libvlc_video_get_size(instance_, 0, &width, &height) != 0)
        return std::nullopt;
    return QSizeF(width, height);
}

bool VLCMediaPlayer::saveVideoSnapshotAt(const QString &path, int width, int height)
{
    return inputReachable() && libvlc_video_take_snapshot(instance_, 0, path.toLocal8Bit().constData(),
                                                   unsigned(width), unsigned(height)) == 0;
}
