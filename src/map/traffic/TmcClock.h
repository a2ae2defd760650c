#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// The timers of the traffic service. The service runs its periodic refresh,
// its coalescing delay, its retry and its request deadline through a clock, so
// that tests can drive minutes of service life in virtual time.
class TmcClock {
public:
    using TimerId = quint64;

    virtual ~TmcClock() = default;

    // Fires the callback after the delay (and then every delay when repeating)
    // on the main thread. Returns a non-zero id.
    virtual TimerId startTimer(double seconds, bool repeating, std::function<void()> fire) = 0;
    // Stopping an unknown or finished timer does nothing.
    virtual void stopTimer(TimerId id) = 0;
    virtual bool isTimerActive(TimerId id) const = 0;

    // Real timers on the main thread's event loop.
    static std::shared_ptr<TmcClock> system();
};
