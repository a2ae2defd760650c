#include "player/MVLCMovieViewController.h"

#include "core/manager/CoreManager.h"
#include "core/manager/PtzController.h"
#include "core/utils/ShareManager.h"
#include "core/utils/UITools.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/VideoSurface.h"
#include "platform/uikit/IdleTimer.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "player/PictureWatch.h"
#include "player/StateTextLines.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTextDocument>
#include <QMouseEvent>
#include <cmath>

namespace {

bool isNonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

bool equals(const std::optional<QString> &text, const char *value)
{
    return text && *text == QLatin1String(value);
}

bool isOneOf(const std::optional<QString> &text, std::initializer_list<const char *> values)
{
    for (const char *v : values)
        if (equals(text, v))
            return true;
    return false;
}

} // namespace

const QString MVLCMovieViewController::kBusyText = QStringLiteral("现在访问人数过多，请稍候再试");

MVLCMovieViewController::MVLCMovieViewController(QObject *parent)
    : platform::ViewController(QStringLiteral("MVLCMovieView_iPhone"), parent)
{
}

MVLCMovieViewController::~MVLCMovieViewController()
{
    stopObservingBackground();
    // The facade must be stopped before it is released.
    if (mediaPlayer_)
        mediaPlayer_->stop();
    mediaPlayer_.reset();
}

// ---- Rules ------------------------------------------------------------------

bool MVLCMovieViewController::refusedByNetworkRules(const Varlo &varlo, bool wifi, bool wap3G)
{
    if (!equals(varlo.netType, "2"))
        return false;
    const Text &link = varlo.linkType;
    if (isOneOf(link, {"1", "2", "4"}) && wifi)
        return true;
    if (isOneOf(link, {"2", "6"}) && !wifi && !wap3G)
        return true;
    if (isOneOf(link, {"1", "3", "5"}) && wap3G)
        return true;
    return false;
}

std::vector<int> MVLCMovieViewController::transportCalls(const Text &chosenAreaCode, bool wifi, const Varlo &varlo,
                                                         bool logingFlag, const Text &areaCode)
{
    std::vector<int> calls;
    if (!equals(chosenAreaCode, "330600") && !equals(chosenAreaCode, "330400"))
        calls.push_back(1);
    if (wifi)
        calls.push_back(1);
    if (equals(varlo.netType, "1"))
        calls.push_back(1);
    else if (equals(varlo.netType, "2"))
        calls.push_back(0);
    if (logingFlag && equals(areaCode, "350500"))
        calls.push_back(0);
    return calls;
}

QString MVLCMovieViewController::bufferingText(double percent)
{
    return QStringLiteral("视频加载中 ") + QString::asprintf("%3.f%%", percent);
}

QUrl MVLCMovieViewController::playableUrl(const QString &address)
{
    const QUrl url(UITools::getUtfString(address), QUrl::StrictMode);
    // A server's address never makes the library open the user's own files,
    // shares, screen or camera.
    return VLCMedia::isNetworkAddress(url) ? url : QUrl();
}

// ---- Screen events ------------------------------------------------------------

void MVLCMovieViewController::viewDidLoad()
{
    QWidget *root = view();
    movieView_ = outlet<QWidget>("movieView");
    backview_ = outlet<QWidget>("backview");
    titleLable_ = outlet<QLabel>("titleLable");
    stateLable_ = outlet<QLabel>("stateLable");
    controllerView_ = outlet<QWidget>("controllerView");
    // The interface file only marks the spinner's place.
    if (QWidget *placeholder = outlet<QWidget>("activityView")) {
        activityView_ = qobject_cast<platform::UIActivityIndicatorView *>(placeholder);
        if (!activityView_)
            activityView_ = platform::UIActivityIndicatorView::replacePlaceholder(placeholder);
        activityView_->startAnimating();
    }
    if (!movieView_) {
        // Without its interface file the screen still works, on a bare surface.
        movieView_ = new QWidget(root);
        movieView_->setGeometry(root->rect());
    }
    // The layer in front passes touches on its empty parts to the video below.
    if (backview_)
        backview_->installEventFilter(this);

    if (controllable_ && varlo_ && equals(varlo_->ptzlag, "1"))
        ptzctroller_ = PtzController::initWithVarlo(*varlo_);

    mediaPlayer_ = std::make_unique<VLCMediaPlayer>();
    mediaPlayer_->setDelegate(this);
    mediaPlayer_->setDrawable(movieView_);
    connect(platform::media::VideoSurface::surfaceFor(movieView_), &platform::media::VideoSurface::newPicture, this,
            &MVLCMovieViewController::pictureArrived);
    pictureWatch_ = new PictureWatch(mediaPlayer_.get(), this);
    connect(pictureWatch_, &PictureWatch::stalled, this, &MVLCMovieViewController::picturesStopped);
    if (stateLable_)
        stateArea_ = stateLable_->geometry();

    auto *singleTap = new platform::UITapGestureRecognizer(movieView_, 1);
    auto *doubleTap = new platform::UITapGestureRecognizer(movieView_, 2);
    singleTap->requireGestureRecognizerToFail(doubleTap);
    connect(singleTap, &platform::UIGestureRecognizer::recognized, this, [this](auto *g) { toggleHUDVisibility(g); });
    connect(doubleTap, &platform::UIGestureRecognizer::recognized, this, [this](auto *g) { viewModechange(g); });

    if (titleLable_)
        titleLable_->setAlignment(Qt::AlignCenter);
    setTitleText();
    playStatus_ = QStringLiteral("1");
    playSubStatus_ = QStringLiteral("1");
}

void MVLCMovieViewController::viewWillAppear(bool animated)
{
    view();
    setTitleText();
    // A recorded video is no camera: there is nothing to keep as a favourite.
    if (QWidget *fav = outlet<QWidget>("favBtn"))
        fav->setVisible(!videoInfo_);
    if (backview_)
        backview_->show();
    wasPushedAnimated_ = animated;

    if (videoInfo_) {
        // A recorded video plays from its own address, as it is.
        const QUrl url(videoInfo_->rtsp.value_or(QString()), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            playUrl(url);
        else
            showNothingToPlay();
    } else if (varlo_) {
        if (refusedByNetworkRules(*varlo_, UITools::isWifi(), UITools::isWap3G())) {
            setState(QStringLiteral("当前网络暂不支持该视频协议"));
            stopSpinner();
            return;
        }
        startLoad(false);
    } else if (actionInfo_) {
        startLoad(true);
    }
    observeBackground();
}

void MVLCMovieViewController::viewWillDisappear(bool animated)
{
    platform::IdleTimer::setDisabled(false);
}

void MVLCMovieViewController::viewDidDisappear(bool animated)
{
    if (mediaPlayer_)
        mediaPlayer_->stop();
}

bool MVLCMovieViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    if (logingFlag_)
        return orientation == InterfaceOrientation::Portrait || orientation == InterfaceOrientation::PortraitUpsideDown;
    return true;
}

void MVLCMovieViewController::observeBackground()
{
    if (observingBackground_ || closed_)
        return;
    observingBackground_ = true;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::kApplicationDidEnterBackgroundNotification, [this](const QVariantMap &) { dismiss(nullptr); });
}

void MVLCMovieViewController::stopObservingBackground()
{
    if (!observingBackground_)
        return;
    observingBackground_ = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::kApplicationDidEnterBackgroundNotification);
}

// ---- Background tasks ---------------------------------------------------------

void MVLCMovieViewController::startLoad(bool eventCamera)
{
    // Made over the view but not added: nothing covers the screen, whose own
    // spinner and label show the progress.
    auto *hud = new platform::ProgressHUD(view());
    hud->setDelegate(this);
    if (eventCamera)
        loadVarlo(hud);
    else
        loadRtspUrl(hud);
}

void MVLCMovieViewController::loadRtspUrl(platform::ProgressHUD *hud)
{
    Varlo camera = *varlo_;
    const Text areaCode = areaCode_;
    const Text actionId = actionInfo_ ? actionInfo_->actionId : Text();
    const Text reqFlag = reqFlag_;
    hud->showWhileExecuting([this, camera, areaCode, actionId, reqFlag]() mutable -> platform::ProgressHUD::Commit {
        if (isNonEmpty(camera.rtspAddr))
            return {};
        CoreManager manager;
        manager.getRtspUrlByVarloId(camera, areaCode, actionId, reqFlag, ShareManager::getInstance().netType());
        return [this, rtspAddr = camera.rtspAddr, error = manager.error] {
            if (varlo_)
                varlo_->rtspAddr = rtspAddr;
            if (error)
                error_ = error;
        };
    });
}

void MVLCMovieViewController::loadVarlo(platform::ProgressHUD *hud)
{
    const ActionInfo event = *actionInfo_;
    hud->showWhileExecuting([this, event]() -> platform::ProgressHUD::Commit {
        CoreManager manager;
        std::optional<Varlo> camera = manager.queryVarloFromActionInfo(event, std::nullopt);
        return [this, camera, error = manager.error] {
            if (error)
                error_ = error;
            else
                varlo_ = camera;
        };
    });
}

void MVLCMovieViewController::hudWasHidden(platform::ProgressHUD *hud)
{
    // A task that returns after the screen has closed starts nothing.
    if (closed_)
        return;
    // An event's camera is known only now.
    setTitleText();
    if (error_) {
        const QString text = UITools::getErrorMsg(*error_);
        setState(text.isEmpty() ? kBusyText : text);
        playStatus_ = QStringLiteral("0");
        playSubStatus_ = QStringLiteral("2");
        stopSpinner();
        return;
    }
    playStatus_ = QStringLiteral("1");
    playSubStatus_ = QStringLiteral("1");
    if (!varlo_ || !isNonEmpty(varlo_->rtspAddr)) {
        showNothingToPlay();
        return;
    }
    const QUrl url = playableUrl(*varlo_->rtspAddr);
    if (!url.isValid()) {
        showNothingToPlay();
        return;
    }
    for (int tcp : transportCalls(ShareManager::getInstance().areaCode(), UITools::isWifi(), *varlo_, logingFlag_,
                                  areaCode_))
        mediaPlayer_->setTcpMode(tcp);
    playUrl(url);
    if (logingFlag_ && equals(varlo_->accessFlag, "1")) {
        addSwipeGesture();
        if (controllerView_)
            controllerView_->show();
    }
}

void MVLCMovieViewController::showNothingToPlay()
{
    setState(kBusyText);
    stopSpinner();
}

void MVLCMovieViewController::playUrl(const QUrl &url)
{
    std::shared_ptr<VLCMedia> media = VLCMedia::mediaWithURL(url);
    if (!media) {
        showNothingToPlay();
        return;
    }
    playedUrl_ = url;
    mediaPlayer_->setMedia(std::move(media));
    mediaPlayer_->play();
    pictureWatch_->start();
}

// ---- Media player --------------------------------------------------------------

void MVLCMovieViewController::mediaPlayerStateChanged(VLCMediaPlayer *player)
{
    if (pictureWatch_ && pictureWatch_->hasStalled())
        return;
    errorCode_ = mediaPlayer_->errDescript();
    switch (mediaPlayer_->state()) {
    case VLCMediaPlayer::PlayerStateError:
        showPlayFailure(errorCode_.value_or(QString()));
        break;
    case VLCMediaPlayer::PlayerStateOpening:
        startTimer_ = UITools::now();
        pictureShown_ = false;
        setState(QStringLiteral("视频连接中..."));
        break;
    case VLCMediaPlayer::PlayerStateBuffering:
        setState(bufferingText(mediaPlayer_->bufferring()));
        break;
    default:
        break;
    }
    // Every state change gives one: a line for the debug rule, not the console.
    platform::Log::debug(mediaPlayer_->remainingTime().stringValue());
    // The library keeps reporting buffering after the stream has started to
    // play; that is still playing, so only the other states let the screen dim.
    const int state = mediaPlayer_->state();
    if (state == VLCMediaPlayer::PlayerStatePlaying)
        platform::IdleTimer::setDisabled(true);
    else if (state != VLCMediaPlayer::PlayerStateBuffering)
        platform::IdleTimer::setDisabled(false);
}

void MVLCMovieViewController::mediaPlayerTimeChanged(VLCMediaPlayer *player) {}

void MVLCMovieViewController::showPlayFailure(const QString &reason)
{
    playStatus_ = QStringLiteral("0");
    if (varlo_ && equals(varlo_->showPlayErrorFlag, "1"))
        setState(QStringLiteral("视频加载失败，错误信息：") + reason);
    else
        setState(kBusyText);
    playSubStatus_ = QStringLiteral("3");
    stopSpinner();
    mediaPlayer_->stop();
    pictureShown_ = false;
    updateOverlay();
}

void MVLCMovieViewController::picturesStopped()
{
    // A camera is judged by the pictures it shows, whatever else it sends.
    if (closed_ || !mediaPlayer_)
        return;
    errorCode_ = pictureWatch_->failureText();
    showPlayFailure(*errorCode_);
}

// ---- Actions ------------------------------------------------------------------------

void MVLCMovieViewController::dismiss(QObject *sender)
{
    // The back button and the background notification may both arrive; the
    // screen closes, and reports, once.
    if (closed_)
        return;
    closed_ = true;
    stopObservingBackground();
    if (mediaPlayer_)
        mediaPlayer_->stop();
    if (startTimer_)
        timelong_ = int(startTimer_->msecsTo(UITools::now()) / 1000);
    if (varlo_ && isNonEmpty(varlo_->rtspAddr)) {
        CoreManager manager;
        manager.playCallback(*varlo_, timelong_, playStatus_, playSubStatus_, errorCode_);
    }
    if (platform::NavigationController *nav = navigationController())
        nav->popViewControllerAnimated(wasPushedAnimated_);
    else
        dismissModalViewControllerAnimated(true);
}

void MVLCMovieViewController::addfavVarlo(QObject *sender)
{
    // Only a camera that was stored is reported as a favourite.
    const bool stored = varlo_ && CoreManager::addFavVarlo(*varlo_);
    auto *alert = new platform::UIAlertView(QStringLiteral("信息"),
                                            stored ? QStringLiteral("收藏成功") : QStringLiteral("收藏失败"),
                                            QStringLiteral("确定"));
    alert->show();
}

void MVLCMovieViewController::alertViewClickedButtonAtIndex(int buttonIndex)
{
    if (buttonIndex == 0)
        dismiss(nullptr);
    else if (mediaPlayer_)
        mediaPlayer_->play();
}

void MVLCMovieViewController::toggleHUDVisibility(QObject *sender)
{
    if (hudVisibility_) {
        if (movieView_)
            movieView_->raise();
    } else if (backview_) {
        backview_->raise();
    }
    hudVisibility_ = !hudVisibility_;
}

void MVLCMovieViewController::viewModechange(QObject *sender) {}

void MVLCMovieViewController::addSwipeGesture()
{
    if (swipesAdded_ || !movieView_)
        return;
    swipesAdded_ = true;
    using Swipe = platform::UISwipeGestureRecognizer;
    const std::pair<Swipe::Direction, void (MVLCMovieViewController::*)(QObject *)> swipes[] = {
        {Swipe::Up, &MVLCMovieViewController::upAction},
        {Swipe::Down, &MVLCMovieViewController::downAction},
        {Swipe::Left, &MVLCMovieViewController::leftAction},
        {Swipe::Right, &MVLCMovieViewController::rightAction},
    };
    for (const auto &[direction, action] : swipes) {
        auto *swipe = new Swipe(movieView_, direction);
        connect(swipe, &platform::UIGestureRecognizer::recognized, this,
                [this, action = action](platform::UIGestureRecognizer *g) { (this->*action)(g); });
    }
}

void MVLCMovieViewController::controll(const QString &code)
{
    emit controlled(code);
}

void MVLCMovieViewController::togglePlayOrPause(QObject *sender)
{
    if (!mediaPlayer_)
        return;
    if (mediaPlayer_->isPlaying())
        mediaPlayer_->pause();
    else
        mediaPlayer_->play();
}

void MVLCMovieViewController::goForward(QObject *sender)
{
    if (mediaPlayer_)
        mediaPlayer_->mediumJumpForward();
}

void MVLCMovieViewController::goBackward(QObject *sender)
{
    if (mediaPlayer_)
        mediaPlayer_->mediumJumpBackward();
}

void MVLCMovieViewController::goFaster(QObject *sender)
{
    if (mediaPlayer_)
        mediaPlayer_->fastForward();
}

void MVLCMovieViewController::goRewind(QObject *sender)
{
    if (mediaPlayer_)
        mediaPlayer_->rewind();
}

// ---- Helpers ------------------------------------------------------------------------

void MVLCMovieViewController::setTitleText()
{
    if (!titleLable_)
        return;
    // The camera's name; a recorded video's own, or the event's until its camera is known.
    QString name = varlo_ ? varlo_->puName.value_or(QString()) : QString();
    if (name.isEmpty() && videoInfo_)
        name = videoInfo_->videoName.value_or(QString());
    if (name.isEmpty() && actionInfo_)
        name = actionInfo_->actionName.value_or(QString());
    // A long name is cut at its end rather than at both edges of the bar.
    titleLable_->setText(titleLable_->fontMetrics().elidedText(name, Qt::ElideRight, titleLable_->width()));
    // A tooltip reads markup whenever a text looks like it; the name is escaped
    // so it shows as sent.
    titleLable_->setToolTip(name.isEmpty() ? QString() : Qt::convertFromPlainText(name));
}

void MVLCMovieViewController::setState(const QString &text)
{
    if (!stateLable_)
        return;
    layoutStateLabel(text);
    updateOverlay();
}

void MVLCMovieViewController::layoutStateLabel(const QString &text)
{
    if (!stateArea_.isValid()) {
        stateLable_->setText(text);
        return;
    }
    // The band's padding, as the interface file's style sheet gives it.
    const QMargins padding(8, 4, 8, 4);
    const QFontMetrics metrics(stateLable_->font());
    const int widest = std::max(1, stateArea_.width() - padding.left() - padding.right());
    int lines = 1;
    int width = widest;
    // A text with punctuation or spaces breaks there, in lines of even length.
    if (const QStringList shared = balancedStateLines(text, metrics, widest); !shared.isEmpty()) {
        stateLable_->setText(shared.join(QLatin1Char('\n')));
        lines = int(shared.size());
        width = 0;
        for (const QString &line : shared)
            width = std::max(width, stateLineWidth(line, metrics));
        width = std::min(widest, width + 2);
    } else {
        stateLable_->setText(text);
        auto linesAt = [&](int w) {
            const QRect r = metrics.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap | Qt::AlignHCenter, text);
            return std::max(1, (r.height() + metrics.lineSpacing() / 2) / metrics.lineSpacing());
        };
        // A long text would leave a word or two alone on its last line; the
        // narrowest width that needs no more lines shares the text out evenly.
        lines = linesAt(widest);
        if (lines > 1) {
            width = std::min(widest, metrics.horizontalAdvance(text) / lines);
            while (width < widest && linesAt(width) > lines)
                width += 2;
        }
    }
    const QSize size(width + padding.left() + padding.right(),
                     lines * metrics.lineSpacing() + padding.top() + padding.bottom());
    stateLable_->setGeometry(QRect(QPoint(stateArea_.center().x() - size.width() / 2 + 1, stateArea_.top()), size));
}

void MVLCMovieViewController::updateOverlay()
{
    // Nothing is drawn over a playing picture; an empty text needs no band.
    if (stateLable_)
        stateLable_->setVisible(!pictureShown_ && !stateLable_->text().isEmpty());
    if (pictureShown_)
        stopSpinner();
}

void MVLCMovieViewController::pictureArrived()
{
    // Pictures only reach the view once one decoded whole from a keyframe.
    // One the library showed as the play failed arrives after the failure
    // (and the stop that follows it), and must not hide its text.
    if (pictureShown_ || closed_ || !mediaPlayer_ || !mediaPlayer_->isPlaying())
        return;
    pictureShown_ = true;
    updateOverlay();
}

void MVLCMovieViewController::stopSpinner()
{
    if (activityView_)
        activityView_->stopAnimating();
}

bool MVLCMovieViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Touches that reach the front layer itself (not one of its controls) belong
    // to the video below it.
    if (watched != backview_.data() || !movieView_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF local = movieView_->mapFrom(view(), backview_->mapTo(view(), mouse->position()));
        if (!movieView_->rect().contains(local.toPoint()) && event->type() == QEvent::MouseButtonPress)
            return false;
        QMouseEvent forwarded(event->type(), local, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                              mouse->modifiers(), mouse->pointingDevice());
        QCoreApplication::sendEvent(movieView_, &forwarded);
        return true;
    }
    default:
        return false;
    }
}
