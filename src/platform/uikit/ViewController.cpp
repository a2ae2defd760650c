/*
 * Makes each screen's view on first request, from the interface file named by the controller or as
 * a blank widget of the screen's size. Modal presentation forms a chain: a controller presents at
 * most one screen, and the presented screen points back to it. Presenting over a controller that
 * already presents goes to the top of the chain. Dismissal walks the chain the other way, closes
 * whatever is stacked above first, marks the dismissed screen as left and deletes it later.
 */
#include "platform/uikit/ViewController.h"

#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UiLoader.h"

namespace platform {

ViewController::ViewController(const QString &nibName, QObject *parent)
    : QObject(parent), nibName_(nibName)
{
}

ViewController::~ViewController()
{
    // The controller deletes the view itself; if the widget was already destroyed elsewhere, the
    // guarded pointer reads null and the delete does nothing.
    delete view_.data();
}

NavigationController *ViewController::navigationController() const
{
    return qobject_cast<NavigationController *>(navigationController_.data());
}

void ViewController::setNavigationController(NavigationController *nav)
{
    navigationController_ = nav;
}

bool ViewController::hasLeft() const
{
    // Walks this object and its QObject parents. A presented screen is parented to its presenter,
    // so it counts as left as soon as any controller above it has been dismissed.
    for (const QObject *o = this; o; o = o->parent())
        if (auto *screen = qobject_cast<const ViewController *>(o); screen && screen->left_)
            return true;
    return false;
}

QWidget *ViewController::view()
{
    if (view_.isNull()) {
        view_ = loadView();
        // viewDidLoad runs after view_ is set, so a subclass that calls view() or outlet() inside
        // it gets this view rather than loading another.
        viewDidLoad();
    }
    return view_.data();
}

QWidget *ViewController::loadView()
{
    QWidget *view = nullptr;
    if (!nibName_.isEmpty())
        view = UiLoader::loadInterface(nibName_, this);
    if (!view) {
        view = new QWidget;
        view->resize(screenSize());
    }
    return view;
}

void ViewController::presentModalViewController(ViewController *controller, bool animated)
{
    if (!controller)
        return;
    // Only one screen is presented at a time; present over the one on top.
    if (presented_) {
        presented_->presentModalViewController(controller, animated);
        return;
    }
    QWidget *host = view()->window();
    controller->setParent(this);
    presented_ = controller;
    controller->presenting_ = this;

    QWidget *covering = controller->view();
    viewWillDisappear(animated);
    controller->viewWillAppear(animated);
    covering->setParent(host);
    covering->setGeometry(host->rect());
    covering->setAutoFillBackground(true);
    covering->show();
    covering->raise();
    viewDidDisappear(animated);
    controller->viewDidAppear(animated);
}

void ViewController::dismissModalViewControllerAnimated(bool animated)
{
    if (!presented_) {
        if (presenting_)
            presenting_->dismissModalViewControllerAnimated(animated);
        return;
    }
    ViewController *controller = presented_;
    // A screen presented by the dismissed one goes with it.
    if (controller->presented_)
        controller->dismissModalViewControllerAnimated(false);
    controller->viewWillDisappear(animated);
    viewWillAppear(animated);
    if (controller->isViewLoaded())
        controller->view()->hide();
    controller->viewDidDisappear(animated);
    viewDidAppear(animated);
    presented_ = nullptr;
    controller->presenting_ = nullptr;
    controller->left_ = true;
    controller->deleteLater();
}

} // namespace platform
