#pragma once

#include "platform/uikit/ViewController.h"

#include <QList>
#include <QPointer>

class QLabel;
class QPushButton;

namespace platform {

class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController *, ViewController *, bool animated) {}
    virtual void didShowViewController(NavigationController *, ViewController *, bool animated) {}
};

// A stack of screens: the top one is shown over the whole view (below the bar
// when the bar is shown). The stack owns its screens; a popped screen is deleted
// after its disappearance events.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController *root, QObject *parent = nullptr);

    void pushViewController(ViewController *controller, bool animated);
    // Returns the popped screen (deleted later), or nullptr at the root.
    ViewController *popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    void setDelegate(NavigationControllerDelegate *delegate) { delegate_ = delegate; }
    NavigationControllerDelegate *delegate() const { return delegate_; }

    // Forwarded to the top screen.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    static constexpr int kBarHeight = 44;

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutTop();
    void transition(ViewController *from, ViewController *to, bool animated, bool deleteFrom);

    QList<QPointer<ViewController>> stack_;
    NavigationControllerDelegate *delegate_ = nullptr;
    bool barHidden_ = false;
    QWidget *container_ = nullptr;
    QWidget *bar_ = nullptr;
    QLabel *barTitle_ = nullptr;
    QPushButton *barBack_ = nullptr;
};

} // namespace platform
