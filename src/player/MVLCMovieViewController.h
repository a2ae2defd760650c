#pragma once

#include "core/entity/ActionInfo.h"
#include "core/entity/Varlo.h"
#include "core/entity/VideoInfo.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/ViewController.h"
#include "player/VLCMediaPlayer.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

class PictureWatch;
class PtzController;

// The live player. presentPlayer (PlayerPresenting) makes it, gives it a camera
// (varlo), an event that stands for one camera (actionInfo) or a recorded video
// (videoInfo), and presents it over everything (through UIApplication, which
// asks AppDelegate::presentModalViewController), or over the map screen. A
// camera's play address is asked for in the background and played through the
// media-player facade; closing the screen (back button, or the application
// going to the background) stops the stream, sends the play report for a camera
// that has a play address, and dismisses the screen.
class MVLCMovieViewController : public platform::ViewController,
                                public platform::ProgressHUDDelegate,
                                public VLCMediaPlayerDelegate {
    Q_OBJECT
public:
    using Text = std::optional<QString>;

    enum class InterfaceOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

    // Loads the screen from the interface file "MVLCMovieView_iPhone" (on first use of view()).
    explicit MVLCMovieViewController(QObject *parent = nullptr);
    ~MVLCMovieViewController() override;

    // ---- Set by the presenting screen before it presents the player --------
    void setVarlo(const std::optional<Varlo> &varlo) { varlo_ = varlo; }
    const std::optional<Varlo> &varlo() const { return varlo_; }
    void setActionInfo(const std::optional<ActionInfo> &actionInfo) { actionInfo_ = actionInfo; }
    const std::optional<ActionInfo> &actionInfo() const { return actionInfo_; }
    void setVideoInfo(const std::optional<VideoInfo> &videoInfo) { videoInfo_ = videoInfo; }
    const std::optional<VideoInfo> &videoInfo() const { return videoInfo_; }
    // The member's login city, for the play-address request (member camera list only).
    void setAreaCode(const Text &areaCode) { areaCode_ = areaCode; }
    const Text &areaCode() const { return areaCode_; }
    // Request origin: "3" search results, "2" member camera list, none otherwise.
    void setReqFlag(const Text &reqFlag) { reqFlag_ = reqFlag; }
    const Text &reqFlag() const { return reqFlag_; }
    // Opened from the member camera list.
    void setLogingFlag(bool logingFlag) { logingFlag_ = logingFlag; }
    bool logingFlag() const { return logingFlag_; }
    // Asks for a camera-control object (no screen sets it).
    void setControllable(bool controllable) { controllable_ = controllable; }
    bool controllable() const { return controllable_; }

    // ---- Screen events ------------------------------------------------------
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;

    // The background task has returned (play address or event camera).
    void hudWasHidden(platform::ProgressHUD *hud) override;

    // The facade's callbacks, on the main thread.
    void mediaPlayerStateChanged(VLCMediaPlayer *player) override;
    void mediaPlayerTimeChanged(VLCMediaPlayer *player) override;

    // An alert's answer: the first button closes the screen, any other plays again.
    void alertViewClickedButtonAtIndex(int buttonIndex);

    // ---- What the screen holds (read by tests and the benchmark) ------------
    VLCMediaPlayer *mediaPlayer() const { return mediaPlayer_.get(); }
    PtzController *ptzctroller() const { return ptzctroller_.get(); }
    QString playStatus() const { return playStatus_; }
    QString playSubStatus() const { return playSubStatus_; }
    const Text &errorCode() const { return errorCode_; }
    int timelong() const { return timelong_; }
    bool hudVisibility() const { return hudVisibility_; }
    bool isClosed() const { return closed_; }
    // The URL handed to the media player, empty before.
    QUrl playedUrl() const { return playedUrl_; }

    // The network rules: whether a camera may not play on this network.
    static bool refusedByNetworkRules(const Varlo &varlo, bool wifi, bool wap3G);
    // The transport switches a play makes, in order (1: RTP inside the RTSP TCP
    // connection, 0: over UDP); the last one wins, none keeps the library's value.
    static std::vector<int> transportCalls(const Text &chosenAreaCode, bool wifi, const Varlo &varlo, bool logingFlag,
                                           const Text &areaCode);
    // The buffering text, the percentage rounded and right-aligned in three places.
    static QString bufferingText(double percent);
    // The play address as a URL the media player takes; invalid when it forms none.
    static QUrl playableUrl(const QString &address);

    static const QString kBusyText;

signals:
    // A camera-control button or swipe, with its code "1" (up) to "8" (small).
    void controlled(const QString &code);

public slots:
    // Back button and the enter-background notification: stop, report, close.
    void dismiss(QObject *sender = nullptr);
    void addfavVarlo(QObject *sender = nullptr);
    void toggleHUDVisibility(QObject *sender = nullptr);
    void viewModechange(QObject *sender = nullptr);
    void addSwipeGesture();
    void upAction(QObject *sender = nullptr) { controll(QStringLiteral("1")); }
    void downAction(QObject *sender = nullptr) { controll(QStringLiteral("2")); }
    void leftAction(QObject *sender = nullptr) { controll(QStringLiteral("3")); }
    void rightAction(QObject *sender = nullptr) { controll(QStringLiteral("4")); }
    void lightAction(QObject *sender = nullptr) { controll(QStringLiteral("5")); }
    void darkAction(QObject *sender = nullptr) { controll(QStringLiteral("6")); }
    void bigAction(QObject *sender = nullptr) { controll(QStringLiteral("7")); }
    void smallAction(QObject *sender = nullptr) { controll(QStringLiteral("8")); }
    // The camera-control entry; sends nothing to the camera.
    void controll(const QString &code);

    // Playback controls no control of this screen calls (recorded streams).
    void togglePlayOrPause(QObject *sender = nullptr);
    void goForward(QObject *sender = nullptr);
    void goBackward(QObject *sender = nullptr);
    void goFaster(QObject *sender = nullptr);
    void goRewind(QObject *sender = nullptr);

private:
    QLabel *stateLable() const { return stateLable_.data(); }
    void setTitleText();
    void setState(const QString &text);
    // Shows the text in the state label's dim band, sized to it, in lines of
    // even length.
    void layoutStateLabel(const QString &text);
    // Spinner and state label show while there is no moving picture to watch.
    void updateOverlay();
    void pictureArrived();
    // The play failed: the failure text with what failed, the play stopped.
    void showPlayFailure(const QString &reason);
    void picturesStopped();
    void stopSpinner();
    void observeBackground();
    void stopObservingBackground();
    void startLoad(bool eventCamera);
    void loadRtspUrl(platform::ProgressHUD *hud);
    void loadVarlo(platform::ProgressHUD *hud);
    // Nothing (or nothing playable) to play: the user is told instead of a spinner turning on.
    void showNothingToPlay();
    void playUrl(const QUrl &url);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Inputs.
    std::optional<Varlo> varlo_;
    std::optional<ActionInfo> actionInfo_;
    std::optional<VideoInfo> videoInfo_;
    Text areaCode_;
    Text reqFlag_;
    bool logingFlag_ = false;
    bool controllable_ = false;

    // Working state.
    std::unique_ptr<VLCMediaPlayer> mediaPlayer_;
    std::unique_ptr<PtzController> ptzctroller_;
    bool hudVisibility_ = false;
    bool wasPushedAnimated_ = false;
    std::optional<QDateTime> startTimer_;
    int timelong_ = 0;
    QString playStatus_;
    QString playSubStatus_;
    std::optional<platform::Error> error_;
    Text errorCode_;
    bool closed_ = false;
    bool observingBackground_ = false;
    bool swipesAdded_ = false;
    QUrl playedUrl_;
    bool pictureShown_ = false;   // the current play has shown a picture
    QRect stateArea_;             // where the interface file puts the state label
    QPointer<PictureWatch> pictureWatch_;  // fails a play that shows no new picture

    QPointer<QWidget> movieView_;
    QPointer<QWidget> backview_;
    QPointer<QLabel> titleLable_;
    QPointer<QLabel> stateLable_;
    QPointer<platform::UIActivityIndicatorView> activityView_;
    QPointer<QWidget> controllerView_;
};
