#pragma once

// What the hostile-input benchmarks watch while a case runs: the longest the
// main loop went without turning (a 1 ms timer's longest gap), and whether
// the resident memory passed a cap above the start (the machine is shared).
#include "support/MemoryPeak.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace bench {

class LoopWatch {
public:
    explicit LoopWatch(qint64 stopAtKb)
        : startKb_(testsupport::MemoryPeak::kilobytes("VmRSS:")), stopAtKb_(stopAtKb)
    {
        gap_.start();
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            noteGap();
            overMemory_ = overMemory_ || testsupport::MemoryPeak::kilobytes("VmRSS:") - startKb_ > stopAtKb_;
        });
        tick_.start();
    }
    // Stops watching; the gap up to now counts.
    void stop()
    {
        noteGap();
        tick_.stop();
    }
    double longestGapMs() const { return longestMs_; }
    bool overMemory() const { return overMemory_; }
    qint64 startKb() const { return startKb_; }

private:
    void noteGap()
    {
        longestMs_ = std::max(longestMs_, double(gap_.nsecsElapsed()) / 1e6);
        gap_.restart();
    }

    qint64 startKb_;
    qint64 stopAtKb_;
    QElapsedTimer gap_;
    QTimer tick_;
    double longestMs_ = 0;
    bool overMemory_ = false;
};

} // namespace bench
