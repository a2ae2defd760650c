#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class VLCMediaPlayer;

// Judges a play by the pictures it shows: once no new picture has been shown
// for the interval (10 s), counted from the play on so the opening is
// included, the play has failed, whatever else arrives (data that is not
// pictures, junk that decodes to nothing, a decoder that shows nothing, a
// picture that stands still). A paused play is not judged; the watch starts
// again from its resumption. Main thread only; what it reads of the player
// takes no lock a libVLC stop holds.
class PictureWatch : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    using Count = std::function<int()>;
    using Now = std::function<Clock::time_point()>;

    static constexpr int kNoPictureMs = 10000;
    // The interval of every watch started afterwards (tests); 0 restores 10 s.
    static void setNoPictureInterval(int milliseconds);
    static int noPictureInterval();

    // Watches the pictures the player shows, and follows its pauses and ends.
    explicit PictureWatch(VLCMediaPlayer *player, QObject *parent = nullptr);
    // Watches any count of shown pictures, on the clock given.
    PictureWatch(Count shownPictures, Now now, QObject *parent = nullptr);

    // A play starts: judged from now.
    void start();
    void stop();
    // A paused play is not judged; resumed, it is judged from then on.
    void pause();
    void resume();
    bool isRunning() const { return running_; }
    // Whether this play has failed for it (until the next start): what the
    // library still reports of it until its stop has run says nothing more.
    bool hasStalled() const { return stalled_; }
    // Looks at the count now (the watch's timer does so a few times a
    // second): a new picture starts the interval again; past it, stalled()
    // is sent, once, and the watch stops.
    void check();
    // What failed, for the player's failure text.
    QString failureText() const;


Q_SIGNALS:
    void stalled();

private:
    void followState();

    Count count_;
    Now now_;
    QPointer<VLCMediaPlayer> player_;
    QTimer timer_;
    int interval_ = kNoPictureMs;
    bool running_ = false;
    bool paused_ = false;
    bool stalled_ = false;
    int lastCount_ = 0;
    Clock::time_point lastChange_;
};
