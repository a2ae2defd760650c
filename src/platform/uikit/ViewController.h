#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform {

class NavigationController;

// A screen: a controller that owns its view. The view is loaded on first use
// from the interface file of the controller's name (resources/ui/<name>.ui);
// widgets of the file are reached by object name (outlet) and buttons call the
// controller's slots named in their "action" property. The appearance events
// arrive from the navigation stack, the tab bar and modal presentation.
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(const QString &nibName = QString(), QObject *parent = nullptr);
    ~ViewController() override;

    QWidget *view();
    bool isViewLoaded() const { return !view_.isNull(); }
    QString nibName() const { return nibName_; }

    template <class T> T *outlet(const char *name)
    {
        return view()->findChild<T *>(QString::fromLatin1(name));
    }

    QString title() const { return title_; }
    void setTitle(const QString &title) { title_ = title; }

    // The navigation stack this screen is in, if any.
    NavigationController *navigationController() const;
    void setNavigationController(NavigationController *nav);

    // Modal presentation: the presented screen covers this screen's window; this
    // screen receives will/did-disappear, the presented one will/did-appear. The
    // presenter owns the presented screen until it is dismissed.
    void presentModalViewController(ViewController *controller, bool animated);
    // On a presenter: dismisses what it presents. On a presented screen: asks its
    // presenter to dismiss it. Appearance events are the mirror of presentation;
    // the dismissed screen is deleted afterwards.
    void dismissModalViewControllerAnimated(bool animated);
    ViewController *presentedViewController() const { return presented_; }
    ViewController *presentingViewController() const { return presenting_; }

    // Whether the screen (or a screen it is part of) has been popped from its
    // stack or dismissed: it is deleted soon, and nothing it started is to
    // reach the user any more.
    bool hasLeft() const;

    // Appearance events; a subclass that overrides one calls the base.
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    // The process is short of memory: let go of what can be made again.
    virtual void didReceiveMemoryWarning() {}

    // The screen's size in points.
    static QSize screenSize() { return QSize(320, 480); }

protected:
    // Makes the view: the interface file, or an empty view of the screen's size.
    virtual QWidget *loadView();

private:
    friend class NavigationController;

    QString nibName_;
    QString title_;
    QPointer<QWidget> view_;
    QPointer<ViewController> navigationController_;
    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    bool left_ = false;
};

} // namespace platform
