#pragma once

#include "player/VLCAudio.h"
#include "player/VLCMediaPlayerDelegate.h"
#include "platform/media/ControlQueue.h"
#include "platform/media/FrameSink.h"
#include "platform/media/VLCMedia.h"
#include "platform/media/VLCTime.h"
#include "platform/media/VideoSurface.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <vlc/vlc.h>

using VLCMedia = platform::media::VLCMedia;
using VLCTime = platform::media::VLCTime;

// One libVLC player on the shared library instance. libVLC raises its events on
// its own threads; the player stores what they carry and tells its delegate on
// the main thread, in the order the events came. Use it on the main thread.
// Media changes, play, pause and stop run in order on the player's control
// thread: a libVLC stop waits for the input, which may be reading from a
// server, and the main thread does not wait with it. While one is to run, the
// queries that need the input answer as for a stopped player.
class VLCMediaPlayer : public QObject {
    Q_OBJECT
public:
    enum State {
        PlayerStateStopped = 0,   // the end of the stream was reached
        PlayerStateOpening = 1,
        PlayerStateBuffering = 2,
        PlayerStateEnded = 3,     // never produced
        PlayerStateError = 4,
        PlayerStatePlaying = 5,
        PlayerStatePaused = 6,
    };

    explicit VLCMediaPlayer(QObject *parent = nullptr);
    explicit VLCMediaPlayer(QWidget *drawable, QObject *parent = nullptr);
    // Stop the player first; one still playing is stopped here, with a log line.
    // The library's player is stopped and released on the control thread.
    ~VLCMediaPlayer() override;

    void setDelegate(VLCMediaPlayerDelegate *delegate) { delegate_ = delegate; }
    VLCMediaPlayerDelegate *delegate() const { return delegate_; }

    // The view the video shows in: a VideoSurface, or any view, which then
    // gets one that fills it.
    void setDrawable(QWidget *view);
    QWidget *drawable() const { return drawable_; }

    // Nonzero: RTP inside the RTSP connection; 0: RTP over UDP. Library-wide,
    // for every RTSP session started afterwards, whatever player starts it.
    void setTcpMode(int tcp);

    void setMedia(std::shared_ptr<VLCMedia> media);
    std::shared_ptr<VLCMedia> media() const { return media_; }

    // False when the library could not start (the player then reports an
    // error) or there is no media.
    bool play();
    void stop();
    void pause();

    int state() const { return cachedState_; }
    // The text of the last error event; empty when it had none, absent before the first.
    std::optional<QString> errDescript() const { return errDescript_; }
    // The whole percentage of the last buffering event.
    float bufferring() const { return bufferring_; }
    VLCTime time() const { return cachedTime_; }
    // The null time until the position is known.
    VLCTime remainingTime() const { return cachedRemainingTime_; }
    float position() const { return position_; }
    libvlc_media_player_t *libVLCMediaPlayer() const { return instance_; }
    bool isPlaying() const;

    void jumpForward(int seconds);
    void jumpBackward(int seconds);
    void extraShortJumpForward() { jumpForward(3); }
    void extraShortJumpBackward() { jumpBackward(3); }
    void shortJumpForward() { jumpForward(10); }
    void shortJumpBackward() { jumpBackward(10); }
    void mediumJumpForward() { jumpForward(60); }
    void mediumJumpBackward() { jumpBackward(60); }
    void longJumpForward() { jumpForward(300); }
    void longJumpBackward() { jumpBackward(300); }
    void fastForward() { fastForwardAtRate(2.0f); }
    void fastForwardAtRate(float rate) { setRate(rate); }
    void rewind() { rewindAtRate(2.0f); }
    void rewindAtRate(float rate) { setRate(-rate); }

    void setTime(const VLCTime &time);
    void setPosition(float position);
    void setRate(float rate);
    float rate() const;
    bool isSeekable() const;
    bool canPause() const;
    bool willPlay() const;
    void gotoNextFrame();
    bool hasVideoOut() const;
    float framesPerSecond() const;
    float fps() const { return framesPerSecond(); }
    // Absent without video output ("No video output").
    std::optional<QSizeF> videoSize() const;
    // False without video output ("No video output").
    bool saveVideoSnapshotAt(const QString &path, int width, int height);

    // What libVLC offers besides; the index getters give kNoIndex when there
    // is nothing to choose from.
    static constexpr int kNoIndex = 2147483647;
    VLCAudio *audio();
    QString videoAspectRatio() const;
    void setVideoAspectRatio(const QString &ratio);  // "16:9"; empty for the stream's own
    QString videoCropGeometry() const;
    void setVideoCropGeometry(const QString &geometry);
    void setDeinterlaceFilter(const QString &mode);  // e.g. "blend"; empty turns it off
    int currentVideoSubTitleIndex() const;
    void setCurrentVideoSubTitleIndex(int index);
    QStringList videoSubTitlesNames() const;
    int currentAudioTrackIndex() const;
    void setCurrentAudioTrackIndex(int index);
    QStringList audioTrackNames() const;
    int currentChapterIndex() const;
    void setCurrentChapterIndex(int index);
    int countOfChapters() const;
    int currentTitleIndex() const;
    void setCurrentTitleIndex(int index);
    int countOfTitles() const;
    int audioChannel() const;
    void setAudioChannel(int channel);

    // The frames shown through the current drawable, for inspection.
    std::shared_ptr<platform::media::FrameSink> frameSink() const;

Q_SIGNALS:
    void stateChanged();
    void timeChanged();
    void remainingTimeChanged();
    void positionChanged();
    void mediaChanged();

private:
    struct Target;
    static void handleEvent(const libvlc_event_t *event, void *opaque);
    void deliverState(int state, std::optional<QString> error, std::optional<float> buffering);
    void deliverTime(qint64 ms);
    void notifyDelegate(const QString &name);
    // Runs the call on the control thread, after those posted before it.
    void control(std::function<void(libvlc_media_player_t *)> call);
    // Whether a control call is still to run: the library's player may then
    // hold the lock that queries of its input wait for.
    bool controlPending() const { return *controlsPending_ > 0; }

    VLCMediaPlayerDelegate *delegate_ = nullptr;
    libvlc_media_player_t *instance_ = nullptr;
    std::shared_ptr<VLCMedia> media_;
    VLCTime cachedTime_;
    VLCTime cachedRemainingTime_;
    int cachedState_ = PlayerStateStopped;
    float position_ = 0;
    QPointer<QWidget> drawable_;
    std::optional<QString> errDescript_;
    float bufferring_ = 0;

    // What queued calls reach the player through; cleared when it goes.
    std::shared_ptr<Target> target_;
    std::unique_ptr<platform::media::ControlQueue> control_;
    std::shared_ptr<std::atomic<int>> controlsPending_ = std::make_shared<std::atomic<int>>(0);
    bool stopAsked_ = false;  // since the last play
    std::unique_ptr<VLCAudio> audio_;
    // Sinks the library player may still draw into; they live as long as it.
    std::vector<std::shared_ptr<platform::media::FrameSink>> sinks_;
};
