#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

#include <QElapsedTimer>
#include <QTimer>

namespace platform {

// A tap, or a run of taps (double tap), with one finger. A tap is a press and a
// release that moved less than a few points; the next tap of a run must begin
// within the tap interval of the last release, or the run fails.
class UITapGestureRecognizer : public UIGestureRecognizer {
    Q_OBJECT
public:
    explicit UITapGestureRecognizer(QWidget *view, int numberOfTapsRequired = 1);

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps);
    int numberOfTouchesRequired() const { return 1; }

    // This recognizer reports only once the other has failed: a single tap waits
    // for a double tap on the same view to fail, and a double tap cancels it.
    void requireGestureRecognizerToFail(UITapGestureRecognizer *other);

    // Time allowed between the taps of a run, and the wait before a tap that
    // depends on another's failure is reported. Tests shorten it.
    static int tapInterval();
    static void setTapInterval(int milliseconds);

    // A run of taps has begun and may still be recognised.
    bool isPossible() const { return tapCount_ > 0 || pressed_; }

protected:
    void touchBegan(const QPoint &pos) override;
    void touchMoved(const QPoint &pos) override;
    void touchEnded(const QPoint &pos) override;
    void reset() override;

private:
    void fail();
    void succeed();
    void otherFailed();
    void otherRecognized();

    int tapsRequired_ = 1;
    int tapCount_ = 0;
    bool pressed_ = false;
    bool moved_ = false;
    bool waitingForOther_ = false;
    // The release that completed another's run must not start one here.
    bool swallowCurrent_ = false;
    QPoint start_;
    QTimer runTimer_;
    QPointer<UITapGestureRecognizer> mustFail_;
};

} // namespace platform
