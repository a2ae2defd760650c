#include "player/PictureWatch.h"

#include "player/VLCMediaPlayer.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> noPictureMs{PictureWatch::kNoPictureMs};

} // namespace

void PictureWatch::setNoPictureInterval(int milliseconds)
{
    noPictureMs = milliseconds > 0 ? milliseconds : kNoPictureMs;
}

int PictureWatch::noPictureInterval()
{
    return noPictureMs.load();
}

PictureWatch::PictureWatch(VLCMediaPlayer *player, QObject *parent)
    : PictureWatch([player = QPointer<VLCMediaPlayer>(player)] { return player ? shownPictures(*player) : 0; },
                   &Clock::now, parent)
{
    player_ = player;
    if (player)
        connect(player, &VLCMediaPlayer::stateChanged, this, &PictureWatch::followState);
}

PictureWatch::PictureWatch(Count shownPictures, Now now, QObject *parent)
    : QObject(parent), count_(std::move(shownPictures)), now_(std::move(now))
{
    connect(&timer_, &QTimer::timeout, this, &PictureWatch::check);
}

int PictureWatch::shownPictures(const VLCMediaPlayer &player)
{
    const auto sink = player.frameSink();
    if (sink && !sink->drawsIntoWindow())
        return sink->frameCount();
    // The library's statistics are kept under a lock of their own, which its
    // stop never holds.
    const std::shared_ptr<VLCMedia> media = player.media();
    libvlc_media_stats_t stats{};
    if (media && media->libVLCMediaDescriptor() && libvlc_media_get_stats(media->libVLCMediaDescriptor(), &stats))
        return stats.i_displayed_pictures;
    return 0;
}

void PictureWatch::start()
{
    interval_ = noPictureInterval();
    running_ = true;
    paused_ = false;
    stalled_ = false;
    lastCount_ = count_();
    lastChange_ = now_();
    // A few looks an interval: the failure comes at most a tenth late.
    timer_.start(std::clamp(interval_ / 10, 20, 500));
}

void PictureWatch::stop()
{
    running_ = false;
    paused_ = false;
    timer_.stop();
}

void PictureWatch::pause()
{
    paused_ = running_;
}

void PictureWatch::resume()
{
    if (paused_)
        start();
}

void PictureWatch::check()
{
    if (!running_ || paused_)
        return;
    const int count = count_();
    const Clock::time_point now = now_();
    if (count != lastCount_) {
        lastCount_ = count;
        lastChange_ = now;
        return;
    }
    if (now - lastChange_ < std::chrono::milliseconds(interval_))
        return;
    stop();
    stalled_ = true;
    Q_EMIT stalled();
}

QString PictureWatch::failureText() const
{
    return QStringLiteral("%1 秒内没有新画面").arg(double(interval_) / 1000.0);
}

void PictureWatch::followState()
{
    if (!player_)
        return;
    switch (player_->state()) {
    case VLCMediaPlayer::PlayerStateOpening:
        // A play started by the library's own means (a replay) is judged too.
        if (!running_)
            start();
        break;
    case VLCMediaPlayer::PlayerStatePaused:
        pause();
        break;
    case VLCMediaPlayer::PlayerStatePlaying:
    case VLCMediaPlayer::PlayerStateBuffering:
        resume();
        break;
    default:
        // Failed, or the end of a recorded stream: nothing more to judge.
        stop();
        break;
    }
}
