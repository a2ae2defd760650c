#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace platform {

// A timer on the main run loop that calls back for a target it does not own:
// once the target is gone the timer stops by itself, so a timer never keeps
// its owner alive nor calls into a freed one.
class Timer : public QObject {
    Q_OBJECT
public:
    // Starts at once; fires every `seconds` (once when !repeats). The timer is a
    // child of the target and goes with it; hold it in a QPointer.
    static Timer *scheduledTimer(double seconds, QObject *target, std::function<void()> fire, bool repeats);

    void invalidate();
    bool isValid() const { return timer_.isActive(); }
    double timeInterval() const { return timer_.interval() / 1000.0; }
    // Runs the callback now, as if the period had passed (also for tests).
    void fire();

private:
    Timer(double seconds, QObject *target, std::function<void()> fire, bool repeats);

    QTimer timer_;
    QPointer<QObject> target_;
    std::function<void()> fire_;
};

} // namespace platform
