#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace platform {

class ViewController;

// The application's one window, the size of the phone's screen, placed by the
// window manager. Its background may be a pattern image, seen wherever no view
// covers it.
class UIWindow : public QWidget {
    Q_OBJECT
public:
    explicit UIWindow(const QRect &frame, QWidget *parent = nullptr);
    ~UIWindow() override;

    void setBackgroundPattern(const QImage &pattern);

    // Adds a screen's view as a subview (no root screen is set). When the window
    // is shown the screen receives the appearance events.
    void addSubviewOfController(ViewController *controller);
    // Shows the window, sending will-appear before and did-appear after.
    void makeKeyAndVisible();

    // The window most recently made key, if it still exists.
    static UIWindow *keyWindow();
    // Lays an overlay (an alert, an action sheet) over the whole key window;
    // with no window it stands alone at the fallback size.
    static void coverKeyWindow(QWidget *overlay, const QSize &fallback);
    // The screen's bounds in points.
    static QRect mainScreenBounds() { return QRect(0, 0, 320, 480); }

    // What Escape does on a desktop: the screen in front goes back as its back
    // (or cancel) button would take it (a pushed screen to the one below, a
    // presented one closed), also while it loads. Says whether there was a way back.
    bool goBack();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<ViewController> controller_;
};

} // namespace platform
