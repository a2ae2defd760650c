#pragma once

// What the screen benchmarks share: wall-clock spans, waiting on the main
// loop, and a series of timings with its median.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Runs the main loop until the condition holds; false on time-out.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

struct Series {
    const char *name;
    std::vector<double> ms;
    double median() const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    void print() const
    {
        if (ms.empty()) {
            std::printf("%-46s  no result\n", name);
            return;
        }
        const auto [lo, hi] = std::minmax_element(ms.begin(), ms.end());
        std::printf("%-46s  median %8.2f ms   min %8.2f   max %8.2f   (%zu)\n", name, median(), *lo, *hi, ms.size());
    }
};

} // namespace bench
