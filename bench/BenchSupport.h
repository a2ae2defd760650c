#pragma once

// What the screen benchmarks share: wall-clock spans, waiting on the main
// loop, and a series of timings with its median.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The whole number after `option` on the command line, at least `least`;
// `fallback` when the option is not given.
inline int intOption(int argc, char **argv, const char *option, int fallback, int least)
{
    int value = fallback;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], option) && i + 1 < argc)
            value = std::max(least, std::atoi(argv[++i]));
    return value;
}

// Sets a variable the caller's environment leaves empty.
inline void defaultEnv(const char *name, const QByteArray &value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

// Before the application starts: offscreen unless told otherwise, and the
// client's documents in a folder of the run's own.
inline void prepareRun(const QTemporaryDir &documents)
{
    defaultEnv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KELVORA_DOCUMENTS", documents.path().toUtf8());
}

// The longest gap between two ticks of a timer on the main thread: how long
// the main thread went without handling events.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        longest_ = 0;
        last_ = Clock::now();
        timer_.start();
    }
    double stop()
    {
        tick();
        timer_.stop();
        return longest_;
    }

private:
    void tick()
    {
        const auto now = Clock::now();
        longest_ = std::max(longest_, msBetween(last_, now));
        last_ = now;
    }
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
};

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

struct Series {
    const char *name;
    std::vector<double> ms;
    double median() const { return bench::median(ms); }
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
