#pragma once

#include "map/traffic/TmcClock.h"

#include <QMap>
#include <limits>

// Timers in virtual time: nothing fires until advance() moves the clock, and
// then every timer due fires in order of its due time.
class VirtualClock : public TmcClock {
public:
    TimerId startTimer(double seconds, bool repeating, std::function<void()> fire) override
    {
        const TimerId id = ++lastId_;
        timers_.insert(id, {now_ + std::max(0.0, seconds), seconds, repeating, std::move(fire)});
        return id;
    }
    void stopTimer(TimerId id) override { timers_.remove(id); }
    bool isTimerActive(TimerId id) const override { return timers_.contains(id); }

    double now() const { return now_; }
    int activeTimers() const { return int(timers_.size()); }

    void advance(double seconds)
    {
        const double target = now_ + seconds;
        while (true) {
            TimerId next = 0;
            double due = std::numeric_limits<double>::infinity();
            for (auto it = timers_.cbegin(); it != timers_.cend(); ++it)
                if (it->due <= target + 1e-9 && it->due < due) {
                    due = it->due;
                    next = it.key();
                }
            if (!next)
                break;
            now_ = std::max(now_, due);
            Timer timer = timers_.value(next);
            if (timer.repeating)
                timers_[next].due = now_ + std::max(timer.interval, 1e-3);
            else
                timers_.remove(next);
            timer.fire();
        }
        now_ = target;
    }

private:
    struct Timer {
        double due = 0.0;
        double interval = 0.0;
        bool repeating = false;
        std::function<void()> fire;
    };
    QMap<TimerId, Timer> timers_;
    TimerId lastId_ = 0;
    double now_ = 0.0;
};
