#pragma once

// What a hostile peer costs the client while one case runs: the peak resident
// memory above the start, the longest the main loop went without turning (a
// 1 ms timer's longest gap) and the main thread's CPU time. A case that passes
// the memory cap is flagged, so that the run can stop it there (the machine is
// shared).
#include "support/MemoryPeak.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <ctime>

namespace bench {

inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

class HostileProbe {
public:
    static constexpr qint64 kStopAtKb = qint64(1536) * 1024;

    HostileProbe() : startKb_(testsupport::MemoryPeak::kilobytes("VmRSS:")), cpu0_(threadCpuMs())
    {
        gap_.start();
        wall_.start();
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            stallMs_ = std::max(stallMs_, double(gap_.nsecsElapsed()) / 1e6);
            gap_.restart();
            if (testsupport::MemoryPeak::kilobytes("VmRSS:") - startKb_ > kStopAtKb)
                stopped_ = true;
        });
        tick_.start();
    }

    // Ends the watch; the figures stay as they were then.
    void finish()
    {
        if (!tick_.isActive())
            return;
        tick_.stop();
        cpuMs_ = threadCpuMs() - cpu0_;
        wallMs_ = double(wall_.elapsed());
        peakMb_ = double(peak_.growthMb());
    }

    bool stopped() const { return stopped_; }
    double stallMs() const { return stallMs_; }
    double peakMb() const { return peakMb_; }
    double cpuMs() const { return cpuMs_; }
    double wallMs() const { return wallMs_; }
    // What is resident now above the start, in megabytes.
    double residentMb() const
    {
        return double(testsupport::MemoryPeak::kilobytes("VmRSS:") - startKb_) / 1024;
    }

private:
    testsupport::MemoryPeak peak_;
    qint64 startKb_ = 0;
    double cpu0_ = 0;
    QElapsedTimer gap_;
    QElapsedTimer wall_;
    QTimer tick_;
    bool stopped_ = false;
    double stallMs_ = 0;
    double peakMb_ = 0;
    double cpuMs_ = 0;
    double wallMs_ = 0;
};

} // namespace bench
