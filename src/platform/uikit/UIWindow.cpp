#include "platform/uikit/UIWindow.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/ViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPalette>

namespace platform {

namespace {
QPointer<UIWindow> &keyWindowRef()
{
    static QPointer<UIWindow> window;
    return window;
}

// The names the interface files (and the navigation bar) give a screen's
// back button, and the screens presented to pick or write something (the
// contact picker, the message composer) their cancel button: either is the
// screen's way back.
bool isBackButton(const QAbstractButton *button)
{
    static const QStringList names = {QStringLiteral("backButton"), QStringLiteral("backBtn"),
                                      QStringLiteral("cancelButton"), QStringLiteral("cancelBtn")};
    return names.contains(button->objectName());
}
} // namespace

UIWindow::UIWindow(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    // Only the size: a window asking for (0, 0) has its title bar put above
    // the screen by some window managers, out of reach of the mouse.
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

bool UIWindow::goBack()
{
    // The screen in front is the window's topmost view in sight: a presented
    // screen over the navigation stacks, or the stacks themselves, of which
    // only the top screen of the tab shown is in sight. An alert or a sheet in
    // front answers its own keys; nothing goes back under it.
    const QObjectList layers = children();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        auto *layer = qobject_cast<QWidget *>(*it);
        if (!layer || !layer->isVisible())
            continue;
        if (qobject_cast<UIAlertView *>(layer) || qobject_cast<UIActionSheet *>(layer))
            return false;
        for (QAbstractButton *button : layer->findChildren<QAbstractButton *>()) {
            if (isBackButton(button) && button->isVisible() && button->isEnabled()) {
                button->click();
                return true;
            }
        }
        return false;
    }
    return false;
}

void UIWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && goBack())
        return;
    QWidget::keyPressEvent(event);
}

void UIWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        NotificationCenter::defaultCenter().post(kApplicationDidEnterBackgroundNotification);
}

} // namespace platform
