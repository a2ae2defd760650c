/*
 * Recognises a run of one-finger taps. Each tap is a press and a release that stay within kTapSlop
 * of the press point. Between taps, a single-shot timer set to the tap interval fails the run if
 * no new press has come. When the required count is reached, the recognizer emits recognized at
 * once, unless another tap recognizer it depends on is still possible. In that case it waits, and
 * it succeeds when the other fails. If the other recognises, the run is dropped and the release
 * still to come is swallowed. succeed and fail both clear the run state through reset before they
 * emit.
 */
#include "platform/uikit/UITapGestureRecognizer.h"

#include <QApplication>
#include <atomic>

namespace platform {

namespace {
// Negative means unset: tapInterval then uses the application's double-click interval. Any value
// of 0 or more, zero included, replaces it for every recognizer.
std::atomic<int> g_tapInterval{-1};
}

int UITapGestureRecognizer::tapInterval()
{
    const int interval = g_tapInterval.load();
    return interval >= 0 ? interval : QApplication::doubleClickInterval();
}

void UITapGestureRecognizer::setTapInterval(int milliseconds)
{
    g_tapInterval = milliseconds;
}

UITapGestureRecognizer::UITapGestureRecognizer(QWidget *view, int numberOfTapsRequired)
    : UIGestureRecognizer(view), tapsRequired_(qMax(1, numberOfTapsRequired))
{
    runTimer_.setSingleShot(true);
    connect(&runTimer_, &QTimer::timeout, this, [this] {
        // The next tap of the run did not come in time.
        if (!pressed_)
            fail();
    });
}

void UITapGestureRecognizer::setNumberOfTapsRequired(int taps)
{
    tapsRequired_ = qMax(1, taps);
    // Resets so that taps already counted do not count toward the new number.
    reset();
}

void UITapGestureRecognizer::requireGestureRecognizerToFail(UITapGestureRecognizer *other)
{
    // Drops the old dependency's connections so its outcome no longer reaches this recognizer.
    if (mustFail_)
        disconnect(mustFail_, nullptr, this, nullptr);
    mustFail_ = other;
    if (!other)
        return;
    connect(other, &UIGestureRecognizer::failed, this, [this] { otherFailed(); });
    connect(other, &UIGestureRecognizer::recognized, this, [this] { otherRecognized(); });
}

void UITapGestureRecognizer::touchBegan(const QPoint &pos)
{
    // A new press ends any swallowing left by the other recognizer's success.
    swallowCurrent_ = false;
    if (waitingForOther_)
        return; // our run is complete; only the other's outcome matters now
    runTimer_.stop();
    pressed_ = true;
    moved_ = false;
    start_ = pos;
}

void UITapGestureRecognizer::touchMoved(const QPoint &pos)
{
    if (!pressed_ || moved_)
        return;
    // Manhattan distance: a move of (3, 4) counts as 7.
    if ((pos - start_).manhattanLength() > kTapSlop) {
        moved_ = true;
        fail();
    }
}

void UITapGestureRecognizer::touchEnded(const QPoint &pos)
{
    if (!pressed_ || waitingForOther_)
        return;
    pressed_ = false;
    if (swallowCurrent_) {
        swallowCurrent_ = false;
        reset();
        return;
    }
    // The release point is checked as well, because a drag can end far away without a move that
    // crossed the slop.
    if (moved_ || (pos - start_).manhattanLength() > kTapSlop) {
        fail();
        return;
    }
    ++tapCount_;
    // For a double tap, the first release makes the count 1, which is less than 2, so the timer
    // starts; the second release reaches 2.
    if (tapCount_ < tapsRequired_) {
        runTimer_.start(tapInterval());
        return;
    }
    // The recognizer waits only while the other is enabled and has a run under way; otherwise it
    // succeeds at once.
    if (mustFail_ && mustFail_->isEnabled() && mustFail_->isPossible()) {
        waitingForOther_ = true;
        return;
    }
    succeed();
}

void UITapGestureRecognizer::succeed()
{
    reset();
    emit recognized(this);
}

void UITapGestureRecognizer::fail()
{
    // Taken before reset clears the flags, so failed is emitted only if a run had actually begun.
    const bool began = tapCount_ > 0 || pressed_ || moved_;
    reset();
    if (began)
        emit failed(this);
}

void UITapGestureRecognizer::otherFailed()
{
    if (waitingForOther_)
        succeed();
}

void UITapGestureRecognizer::otherRecognized()
{
    // The touches belonged to the other gesture, including a release we have
    // not seen yet when the other's filter ran first.
    const bool releasePending = pressed_;
    reset();
    // Keeping pressed_ set lets the coming release reach touchEnded, where it is swallowed instead
    // of counted as a tap.
    swallowCurrent_ = releasePending;
    if (releasePending)
        pressed_ = true;
}

void UITapGestureRecognizer::reset()
{
    runTimer_.stop();
    tapCount_ = 0;
    pressed_ = false;
    moved_ = false;
    waitingForOther_ = false;
    swallowCurrent_ = false;
}

} // namespace platform
