#include "player/PictureWatch.h"

#include "player/VLCMediaPlayer.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> noPictureMs{PictureWatch::kNoPictureMs};

// New pictures a player has shown, from libVLC's statistics of its media, the
// same whether the library draws into a window or into the frame sink. The
// library counts a picture as displayed each time its output shows it, again
// and again while a stream stands still, and as decoded each picture its
// decoder puts out, shown or not (a sink may refuse them all): a new picture
// was shown when both moved. The statistics have a lock of their own, which
// the library's stop never holds.
class ShownPictures {
public:
    explicit ShownPictures(VLCMediaPlayer *player) : player_(player) {}
    int operator()()
    {
        const std::shared_ptr<VLCMedia> media = player_ ? player_->media() : nullptr;
        libvlc_media_stats_t stats{};
        if (!media || !media->libVLCMediaDescriptor() || !libvlc_media_get_stats(media->libVLCMediaDescriptor(), &stats))
            return shown_;
        if (stats.i_decoded_video != decoded_ && stats.i_displayed_pictures != displayed_)
            ++shown_;
        decoded_ = stats.i_decoded_video;
        displayed_ = stats.i_displayed_pictures;
        return shown_;
    }

private:
    QPointer<VLCMediaPlayer> player_;
    int decoded_ = 0, displayed_ = 0, shown_ = 0;
};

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
    : PictureWatch(ShownPictures(player), &Clock::now, parent)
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
