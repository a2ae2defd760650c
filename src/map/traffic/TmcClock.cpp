/*
 * Real timers for the traffic service: each started timer is a heap QTimer kept in a table under
 * its id, so stopping and checking go by id alone, and the destructor deletes whatever is still in
 * the table.
 */
#include "map/traffic/TmcClock.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <cmath>

namespace {

class QtTmcClock final : public TmcClock {
public:
    ~QtTmcClock() override { qDeleteAll(timers_); }

    TimerId startTimer(double seconds, bool repeating, std::function<void()> fire) override
    {
        // Ids count up from 1, so a returned id is never 0.
        const TimerId id = ++lastId_;
        auto *timer = new QTimer;
        timer->setSingleShot(!repeating);
        timer->setTimerType(Qt::PreciseTimer);
        // A negative delay becomes 0; 0.2 s becomes 200 ms.
        timer->setInterval(int(std::llround(std::max(0.0, seconds) * 1000.0)));
        QObject::connect(timer, &QTimer::timeout, [this, id, repeating, fire = std::move(fire)] {
            // A single-shot timer leaves the table before its callback, so inside the callback it
            // already reads as inactive.
            if (!repeating)
                stopTimer(id);
            fire();
        });
        timers_.insert(id, timer);
        timer->start();
        return id;
    }

    void stopTimer(TimerId id) override
    {
        if (QTimer *timer = timers_.take(id)) {
            timer->stop();
            // The timer may be the one whose signal is running now.
            timer->deleteLater();
        }
    }

    bool isTimerActive(TimerId id) const override { return timers_.contains(id); }

private:
    QHash<TimerId, QTimer *> timers_;
    TimerId lastId_ = 0;
};

} // namespace

std::shared_ptr<TmcClock> TmcClock::system()
{
    return std::make_shared<QtTmcClock>();
}
