#include "platform/uikit/UIWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/ViewController.h"

#include <QEvent>
#include <QApplication>
#include <QPalette>

namespace platform {

namespace {
QPointer<UIWindow> &keyWindowRef()
{
    static QPointer<UIWindow> window;
    return window;
}
} // namespace

UIWindow::UIWindow(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    setFixedSize(frame.size());
    setWindowTitle(QStringLiteral("Kelvora"));
    // The desktop's stand-in for the phone going to the background: the
    // application hidden or suspended.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
            NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
    });
}

UIWindow::~UIWindow() = default;

void UIWindow::setBackgroundPattern(const QImage &pattern)
{
    QPalette pal = palette();
    if (pattern.isNull())
        pal.setColor(QPalette::Window, Qt::white);
    else
        pal.setBrush(QPalette::Window, QBrush(pattern));
    setPalette(pal);
    setAutoFillBackground(true);
}

void UIWindow::addSubviewOfController(ViewController *controller)
{
    controller_ = controller;
    QWidget *v = controller->view();
    v->setParent(this);
    v->move(0, 0);
    v->show();
}

void UIWindow::makeKeyAndVisible()
{
    keyWindowRef() = this;
    if (controller_)
        controller_->viewWillAppear(false);
    show();
    if (controller_)
        controller_->viewDidAppear(false);
}

UIWindow *UIWindow::keyWindow()
{
    return keyWindowRef().data();
}

void UIWindow::coverKeyWindow(QWidget *overlay, const QSize &fallback)
{
    QWidget *host = keyWindow();
    if (!host)
        host = QApplication::activeWindow();
    if (host) {
        overlay->setParent(host);
        overlay->setGeometry(host->rect());
    } else {
        overlay->resize(fallback);
    }
}

void UIWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
}

} // namespace platform
