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

// One libVLC player on the shared library instance, used on the main thread.
//
// Threads. Every call below is made on the main thread and returns without
// waiting on the network, the library's input or another thread's work:
//  - "queued": the call goes to the player's control thread (ControlQueue)
//    and runs there after the calls queued before it, in order. libVLC's stop
//    holds the library's player lock until its input has ended, which may
//    take as long as a server or the resolver does; only the control thread
//    waits for it.
//  - "stored": answered from what the facade keeps (the last events'
//    values, the media last set), never asking the library.
//  - "direct": asks the library's player at once, for something it keeps
//    under its own short lock. Those that need the input (tracks, chapters,
//    titles, sound, the video output) answer as for a stopped player while a
//    queued call is still to run, instead of waiting for the lock a stop
//    holds.
// libVLC raises its events on its own threads; the facade queues what they
// carry to the main thread, in order, stores it and then tells its signals,
// the notification centre and its delegate. At the end of the application
// (its destructor, before windows and widgets go) every player still alive is
// released like a deleted one, and the end waits at most
// ControlQueue::kEndWait for the control threads.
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
    // Stop the player first; one still playing is stopped here, with a log
    // line. Queued: the library's player is stopped and released on the
    // control thread; nothing queued for this facade reaches it afterwards.
    // It may be deleted from its own delegate call or signal.
    ~VLCMediaPlayer() override;

    // Stored.
    void setDelegate(VLCMediaPlayerDelegate *delegate) { delegate_ = delegate; }
    VLCMediaPlayerDelegate *delegate() const { return delegate_; }

    // The view the video shows in: a VideoSurface, or any view, which then
    // gets one that fills it. Direct: hands the library the surface's
    // callbacks or window (no input needed).
    void setDrawable(QWidget *view);
    QWidget *drawable() const { return drawable_; }

    // Nonzero: RTP inside the RTSP connection; 0: RTP over UDP. Direct, and
    // library-wide: every play() called afterwards, whatever player makes
    // it, keeps the mode in force at its call, however long it waits in its
    // queue.
    void setTcpMode(int tcp);

    // Queued; media() answers the media last set at once (stored), and a
    // later library event for an earlier media changes nothing.
    void setMedia(std::shared_ptr<VLCMedia> media);
    std::shared_ptr<VLCMedia> media() const { return media_; }

    // Queued. True when the play was queued; false without a media, or when
    // the library never started (then also reported as PlayerStateError).
    // The library answers only on the control thread: a play it refuses
    // comes back as PlayerStateError, on the main thread, like any failed
    // stream.
    bool play();
    // Queued.
    void stop();
    void pause();

    // Stored, from the events.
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

    // Direct, and nothing while a queued call is to run.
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
    // Queued, as setRate.
    void fastForward() { fastForwardAtRate(2.0f); }
    void fastForwardAtRate(float rate) { setRate(rate); }
    void rewind() { rewindAtRate(2.0f); }
    void rewindAtRate(float rate) { setRate(-rate); }

    // Direct, and nothing while a queued call is to run.
    void setTime(const VLCTime &time);
    void setPosition(float position);
    // Queued.
    void setRate(float rate);
    // Direct (the player's own value, no input needed).
    float rate() const;
    // Direct; as for a stopped player while a queued call is to run.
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
    // is nothing to choose from. Setters are queued; the aspect ratio and
    // crop getters are direct (the player's own values); the other getters
    // are direct and answer as for a stopped player while a queued call is to
    // run.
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

    // The end of the application, on the main thread: every player still
    // alive lets go of its library player as a deleted one does (its delegate
    // hears nothing more), and this waits for the control threads, at most
    // ControlQueue::kEndWait in all. Call it before the windows the players
    // draw into go; the application's destructor calls it too. False when a
    // control call was still running at the bound (it is left to run). When
    // that call may still be closing a player's window output, the process
    // ends here instead (platform::endProcessNow, with the status main gave
    // platform::setExitStatus): the window system must not go under it.
    static bool releaseAll();

    // Signals are emitted on the main thread; a slot may delete the player.
Q_SIGNALS:
    void stateChanged();
    void timeChanged();
    void remainingTimeChanged();
    void positionChanged();
    void mediaChanged();

private:
    friend class VLCAudio;
    struct Target;
    static void handleEvent(const libvlc_event_t *event, void *opaque);
    void deliverState(int state, std::optional<QString> error, std::optional<float> buffering);
    void deliverTime(qint64 ms);
    // Its signals, the notification centre, then the delegate.
    void notifyObservers(const QString &name);
    // Lets go of the library's player: stopped and released on the control
    // thread, after the calls queued before. The facade then answers as one
    // whose library never started.
    void releaseLibrary();
    // Runs the call on the control thread, after those posted before it.
    void control(std::function<void(libvlc_media_player_t *)> call);
    // Whether a control call is still to run: the library's player may then
    // hold the lock that queries of its input wait for.
    bool controlPending() const { return *controlsPending_ > 0; }
    // Whether a query of the input can be asked now without waiting.
    bool inputReachable() const { return instance_ && !controlPending(); }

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
