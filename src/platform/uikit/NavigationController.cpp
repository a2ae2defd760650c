/*
 * Keeps a stack of screens, owned as QObject children, and shows only the top one's view in a
 * container below an optional bar. Push, pop and pop-to-root change stack_ first and then go
 * through transition, which sends the will/did appearance events in order, swaps the visible views
 * and lays them out. Popped screens are marked as having left and deleted later. stack_ holds
 * QPointers, so screens deleted elsewhere are skipped by viewControllers and topViewController.
 */
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UILabelExt.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace platform {

NavigationController::NavigationController(ViewController *root, QObject *parent)
    : ViewController(QString(), parent)
{
    // A null root leaves the stack empty, so the first push becomes the bottom screen.
    if (root) {
        root->setParent(this);
        root->setNavigationController(this);
        stack_.append(root);
    }
}

QWidget *NavigationController::loadView()
{
    auto *container = new QWidget;
    container->resize(screenSize());
    container_ = container;
    // The filter lets eventFilter relay out the bar and top screen whenever the container is
    // resized.
    container->installEventFilter(this);

    bar_ = new QWidget(container);
    bar_->setObjectName(QStringLiteral("navigationBar"));
    bar_->setStyleSheet(QStringLiteral("#navigationBar { background: #2d5f99; } QLabel { color: white; font-weight: bold; }"));
    barTitle_ = newLabel(bar_);
    barTitle_->setAlignment(Qt::AlignCenter);
    barBack_ = new QPushButton(QStringLiteral("返回"), bar_);
    // Named like the screens' own back buttons, so Escape finds it too.
    barBack_->setObjectName(QStringLiteral("backButton"));
    connect(barBack_, &QPushButton::clicked, this, [this] { popViewControllerAnimated(true); });
    // Honours a hidden state set before the view existed.
    bar_->setVisible(!barHidden_);

    // Only the top view is placed in the container now; other screens' views join when transition
    // shows them.
    if (ViewController *top = topViewController()) {
        top->view()->setParent(container);
        top->view()->show();
    }
    return container;
}

bool NavigationController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == container_ && event->type() == QEvent::Resize)
        layoutTop();
    return ViewController::eventFilter(watched, event);
}

// The animated flag is ignored: the bar shows or hides at once and the top screen is relaid to
// fill the freed space.
void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    barHidden_ = hidden;
    if (bar_) {
        bar_->setVisible(!hidden);
        layoutTop();
    }
}

QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> list;
    // Deleted screens leave null QPointers behind; they are skipped, so this list can be shorter
    // than stack_.
    for (const auto &c : stack_)
        if (c)
            list.append(c.data());
    return list;
}

ViewController *NavigationController::topViewController() const
{
    // Searching from the end means a deleted top yields the nearest live screen below it.
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
        if (*it)
            return it->data();
    return nullptr;
}

void NavigationController::layoutTop()
{
    if (!isViewLoaded())
        return;
    QWidget *container = view();
    // Example: with the bar shown in a 320×480 container, the top screen gets (0, 44, 320, 436);
    // with it hidden, the whole 320×480.
    const int top = barHidden_ ? 0 : kBarHeight;
    if (bar_) {
        bar_->setGeometry(0, 0, container->width(), kBarHeight);
        barTitle_->setGeometry(60, 0, container->width() - 120, kBarHeight);
        barBack_->setGeometry(6, 7, 50, 30);
        // The back button appears only when there is a screen beneath to return to.
        barBack_->setVisible(stack_.size() > 1);
        if (ViewController *c = topViewController())
            barTitle_->setText(c->title());
        // Raised so that screen views, added later as siblings, do not cover the bar.
        bar_->raise();
    }
    if (ViewController *c = topViewController())
        c->view()->setGeometry(0, top, container->width(), container->height() - top);
}

void NavigationController::transition(ViewController *from, ViewController *to, bool animated, bool deleteFrom)
{
    // Before the container exists, screens only receive events; loadView later shows whichever is
    // on top.
    const bool loaded = isViewLoaded();
    // The incoming screen's view is loaded before it hears it will appear.
    if (loaded && to)
        to->view();
    if (delegate_)
        delegate_->willShowViewController(this, to, animated);
    if (from)
        from->viewWillDisappear(animated);
    if (to)
        to->viewWillAppear(animated);
    if (loaded) {
        if (to) {
            QWidget *v = to->view();
            v->setParent(view());
            v->show();
        }
        // The outgoing screen may never have loaded its view; calling view() there would create
        // one just to hide it.
        if (from && from->isViewLoaded())
            from->view()->hide();
        layoutTop();
    }
    if (from)
        from->viewDidDisappear(animated);
    if (to)
        to->viewDidAppear(animated);
    if (delegate_)
        delegate_->didShowViewController(this, to, animated);
    // left_ lets code that runs before deleteLater (such as a ProgressHUD returning its task's
    // result) treat the screen as already gone.
    if (deleteFrom && from) {
        from->left_ = true;
        from->deleteLater();
    }
}

void NavigationController::pushViewController(ViewController *controller, bool animated)
{
    if (!controller)
        return;
    ViewController *from = topViewController();
    // Reparenting makes the stack the owner, so the screen is deleted with the controller.
    controller->setParent(this);
    controller->setNavigationController(this);
    stack_.append(controller);
    transition(from, controller, animated, false);
}

ViewController *NavigationController::popViewControllerAnimated(bool animated)
{
    // Counts live screens: at the root nothing is popped and nullptr tells the caller so.
    if (viewControllers().size() <= 1)
        return nullptr;
    ViewController *from = topViewController();
    // The top entry is removed before transition, so topViewController then names the screen that
    // is to appear.
    stack_.removeLast();
    transition(from, topViewController(), animated, true);
    return from;
}

void NavigationController::popToRootViewControllerAnimated(bool animated)
{
    const auto list = viewControllers();
    if (list.size() <= 1)
        return;
    ViewController *from = list.last();
    // Screens between the root and the top go without appearance events.
    for (int i = 1; i < list.size() - 1; ++i) {
        list[i]->left_ = true;
        list[i]->deleteLater();
    }
    // stack_ is reset before transition so layoutTop sees only the root and hides the back button.
    stack_ = {list.first()};
    transition(from, list.first(), animated, true);
}

void NavigationController::viewWillAppear(bool animated)
{
    // The controller's own appearance events reach only the top screen; the screens below are
    // hidden and hear nothing.
    ViewController::viewWillAppear(animated);
    if (ViewController *c = topViewController())
        c->viewWillAppear(animated);
}

void NavigationController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (ViewController *c = topViewController())
        c->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (ViewController *c = topViewController())
        c->viewWillDisappear(animated);
}

void NavigationController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    if (ViewController *c = topViewController())
        c->viewDidDisappear(animated);
}

} // namespace platform
