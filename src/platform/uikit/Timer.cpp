/*
 * Wraps a precise QTimer whose timeouts go through fire(), which stops the timer once the target
 * or callback is gone; invalidate() stops it, clears the callback and deletes it later.
 */
#include "platform/uikit/Timer.h"

namespace platform {

Timer::Timer(double seconds, QObject *target, std::function<void()> fire, bool repeats)
    : QObject(target), target_(target), fire_(std::move(fire))
{
    // The interval is in whole milliseconds, never less than 1.
    timer_.setInterval(qMax(1, qRound(seconds * 1000)));
    timer_.setSingleShot(!repeats);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::fire);
}

Timer *Timer::scheduledTimer(double seconds, QObject *target, std::function<void()> fire, bool repeats)
{
    auto *t = new Timer(seconds, target, std::move(fire), repeats);
    t->timer_.start();
    return t;
}

void Timer::invalidate()
{
    timer_.stop();
    fire_ = nullptr;
    deleteLater();
}

void Timer::fire()
{
    if (!target_ || !fire_) {
        timer_.stop();
        return;
    }
    // Copied so the callback still runs if it calls invalidate(), which clears fire_.
    auto fn = fire_;
    if (timer_.isSingleShot())
        timer_.stop();
    fn();
}

} // namespace platform
