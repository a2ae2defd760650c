#include "platform/media/VideoSurface.h"

#include "platform/foundation/Dispatch.h"
#include "platform/media/VLCLibrary.h"
#include "platform/media/VlcCoreBridge.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>

namespace platform::media {

VideoSurface::VideoSurface(QWidget *parent) : QWidget(parent), sink_(std::make_shared<FrameSink>())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    sink_->setShownSize(size() * devicePixelRatio());
    // The listener runs on libVLC's threads: the hand-off to the main thread
    // goes under a lock ThreadSanitizer sees, not through Qt's event queue. The
    // guard is made here, on the main thread; a picture posted just before the
    // view went finds it cleared.
    const QPointer<VideoSurface> self(this);
    sink_->setFrameListener([self] {
        platform::dispatchToMain([self] {
            if (!self)
                return;
            // A native window covers whatever the screen draws at its place
            // (spinner, state label): it appears with the first picture.
            if (self->native_ && self->isHidden())
                self->show();
            // A view resized while hidden hears of it only when shown.
            self->sink_->setShownSize(self->size() * self->devicePixelRatio());
            self->update();
            Q_EMIT self->newPicture();
        });
    });
}

VideoSurface *VideoSurface::surfaceFor(QWidget *view)
{
    if (auto *surface = qobject_cast<VideoSurface *>(view))
        return surface;
    if (auto *surface = view->findChild<VideoSurface *>(QString(), Qt::FindDirectChildrenOnly))
        return surface;
    auto *surface = new VideoSurface(view);
    surface->setGeometry(view->rect());
    surface->lower();
    surface->show();
    view->installEventFilter(surface);
    return surface;
}

bool VideoSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

bool VideoSurface::nativeWindowsAvailable()
{
    // Opt-in with KELVORA_VIDEO_OUTPUT=window: a plain widget cannot be drawn
    // over a native window, so the player's controls on the picture (the bar
    // at the bottom, the layer a tap brings forward) would be hidden under it.
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || qgetenv("KELVORA_VIDEO_OUTPUT") != QByteArrayLiteral("window") || !VLCLibrary::sharedInstance())
        return false;
    static const bool x11Output = libvlc_has_x11_output() != 0;
    return x11Output;
}

void VideoSurface::attachPlayer(libvlc_media_player_t *player)
{
    if (!nativeWindowsAvailable()) {
        sink_->attachTo(player);
        return;
    }
    // The library paints this window; Qt leaves it alone. Only this view gets
    // a window of its own: native ancestors would make Qt give their siblings
    // native windows too, and the screen's front layer (transparent but for its
    // controls) would then be an opaque window over the video.
    native_ = true;
    hide();
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    sink_->attachToWindow(player, uint32_t(winId()));
}

QPaintEngine *VideoSurface::paintEngine() const
{
    return native_ ? nullptr : QWidget::paintEngine();
}

VideoSurface::~VideoSurface()
{
    sink_->setFrameListener({});
}

void VideoSurface::resizeEvent(QResizeEvent *event)
{
    // The next picture comes at the new size; until then the last one is
    // stretched to it.
    sink_->setShownSize(size() * devicePixelRatio());
    QWidget::resizeEvent(event);
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    if (native_)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Converted already, at this view's size, on the video output's thread.
    const QImage frame = sink_->paintedPicture();
    if (frame.isNull())
        return;
    const QSize size = frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, frame);
}

} // namespace platform::media
