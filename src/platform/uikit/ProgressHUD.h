#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QTimer;

namespace platform {

class ProgressHUD;

// Told on the main thread once a progress overlay's task has returned and the
// overlay has hidden and left its view.
class ProgressHUDDelegate {
public:
    virtual ~ProgressHUDDelegate() = default;
    virtual void hudWasHidden(ProgressHUD *hud) = 0;
};

// The overlay a screen shows while it loads: it runs the screen's task on a
// newly started worker thread, covers the view meanwhile (when added to it),
// and afterwards reports to its delegate on the main thread.
//
// An added overlay stands for "the screen is busy": while its task runs, no
// mouse button, touch or key reaches the view or anything in it (the keyboard
// focus moves onto the overlay), so nothing the user does starts the task again.
// Escape alone goes on to the window, to leave the screen as when it is idle.
//
// The task runs on the worker and touches no view: it returns what it made as
// a "commit" function, which the overlay runs on the main thread just before
// hudWasHidden, so the screen takes over the results there. When the delegate
// (the screen) or the view has gone away by then, neither the commit nor the
// callback runs; a screen popped or dismissed meanwhile counts as gone
// (ViewController::hasLeft) although it is deleted only later.
class ProgressHUD : public QWidget {
    Q_OBJECT
public:
    using Commit = std::function<void()>;
    using Task = std::function<Commit()>;

    // Made over the view, not yet added: an overlay that is never added shows
    // nothing and leaves the view touchable.
    explicit ProgressHUD(QWidget *view);
    ~ProgressHUD() override;

    // Adds the overlay over the whole view, above its other subviews.
    void addToView();
    bool isAddedToView() const { return added_; }

    // The delegate must be a QObject that implements ProgressHUDDelegate; it is
    // not owned and is dropped when it goes away.
    void setDelegate(QObject *delegate) { delegate_ = delegate; }
    QObject *delegate() const { return delegate_; }

    QString labelText() const { return labelText_; }
    void setLabelText(const QString &text);

    int tag = 0;

    // Runs the task on a new worker thread and shows the overlay while it runs.
    void showWhileExecuting(Task task, bool animated = true);
    bool isRunning() const { return running_; }

    // Whether an overlay with the tag runs its task over the view: a load under
    // way counts as present, so a screen that appears again does not start it twice.
    static bool isRunning(const QWidget *view, int tag);

    // Tasks of all overlays still running on their workers.
    static int runningTasks();
    // Waits (without running the event loop) until no task runs; false on time-out.
    static bool waitForTasks(int timeoutMs);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void taskDone(const Commit &commit);
    void holdInput();
    void releaseInput();
    bool isInputForView(QObject *watched, QEvent *event) const;
    void passToWindow(const QKeyEvent *escape);

    QPointer<QWidget> view_;
    QPointer<QObject> delegate_;
    QPointer<QWidget> focusBefore_;
    bool holdingInput_ = false;
    QString labelText_;
    QTimer *spin_ = nullptr;
    int angle_ = 0;
    bool added_ = false;
    bool running_ = false;
};

} // namespace platform
