// What the traffic server's tiles cost the map screen's main thread, before
// and after the tiles' work left it, in one run:
//  - a normal city: the status and every tile of the screen, shown;
//  - hostile tiles: 4,000,000 "#", "#r" over 4 MB, one road of 180,000
//    points, roads full of "inf", "nan" and 1e308 points;
//  - a status reply that never ends.
//
//   traffic_tiles_bench [--rounds N] [--before PATH] [--case NAME]
//
// Each case runs in a process of its own (peak memory is the process's), the
// baseline's and ours in turn, the order changing every round, for N rounds
// (9 by default). The baseline is this program built with the traffic overlay
// of the commit before its work left the main thread
// (traffic_tiles_before_bench, beside this one). Printed per case: the
// medians of the peak resident memory above the start, of the longest the
// main loop went without turning (wall clock) and of the longest main-thread
// CPU time between two turns, and how the case ended. A case ends at its
// outcome (the screen's tiles shown, a tile shown or left undrawn, a failure
// reported) or after 15 s. Goal: no gap over 50 ms.
//
// With --case, runs that one case here and prints its figures on one line.
#include "BenchSupport.h"
#include "HostileProbe.h"
#include "TrafficCase.h"
#include "platform/foundation/Log.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

using Failure = standin::TrafficServer::Failure;
using Port = standin::TrafficServer::Port;

struct Case {
    const char *name;
    Port port;
    Failure failure;
};

const Case kCases[] = {
    {"normal city", Port::Tiles, Failure::None},
    {"4,000,000 #", Port::Tiles, Failure::EmptyRecords},
    {"#r repeated", Port::Tiles, Failure::TinyRecords},
    {"180,000 points", Port::Tiles, Failure::DenseRoads},
    {"inf/nan points", Port::Tiles, Failure::NonFiniteRoads},
    {"endless status", Port::Status, Failure::Endless},
};

// The longest the main thread worked between two turns of its loop, in its
// own CPU time: on a shared, loaded machine the wall-clock gap also holds the
// time other processes had the core.
class BusyWatch {
public:
    BusyWatch()
    {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const double now = bench::threadCpuMs();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        tick_.start();
    }
    double finish()
    {
        tick_.stop();
        return longest_;
    }

private:
    QTimer tick_;
    double last_ = bench::threadCpuMs();
    double longest_ = 0;
};

// The service over Fuzhou at level 14 as the map screen runs it (real clock).
int runCase(const Case &c)
{
    bench::TrafficCase traffic(c.port, c.failure, QStringLiteral("QorvTmcImage"));
    const auto &delegate = traffic.delegate;
    const auto &service = traffic.service;
    const bool wholeScreen = c.failure == Failure::None;
    // A tile left undrawn for the length of its roads is only logged.
    bool undrawn = false;
    platform::Log::setWatcher([&](const QString &line) {
        if (line.contains(QStringLiteral("pixels long")))
            undrawn = true;
    });
    bench::HostileProbe probe;
    BusyWatch busy;
    traffic.start();
    bench::waitFor(
        [&] {
            if (!delegate.errors.isEmpty() || undrawn || probe.stopped())
                return true;
            if (!wholeScreen)
                return delegate.overlays > 0;
            return !service->wantedTiles().isEmpty() && delegate.overlays >= service->wantedTiles().size();
        },
        60000);
    probe.finish();
    const double busyMs = busy.finish();
    platform::Log::setWatcher({});
    QString how;
    if (!delegate.errors.isEmpty())
        how = QStringLiteral("failure: ") + delegate.errors.first();
    else if (undrawn)
        how = QStringLiteral("not drawn: roads too long");
    else if (delegate.overlays > 0)
        how = QStringLiteral("%1 tile(s) shown").arg(delegate.overlays);
    else
        how = QStringLiteral("nothing in %1 s").arg(probe.wallMs() / 1000, 0, 'f', 1);
    std::printf("RESULT %.1f %.1f %.1f %.0f %s\n", probe.peakMb(), probe.stallMs(), busyMs, probe.wallMs(),
                qPrintable(how));
    std::fflush(stdout);
    return 0;
}

struct Figures {
    std::vector<double> peakMb;
    std::vector<double> gapMs;
    std::vector<double> busyMs;
    QString how;
};

bool runChild(const QString &program, const char *name, Figures &into)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--case"), QString::fromUtf8(name)});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 6)
            return false;
        into.peakMb.push_back(fields[1].toDouble());
        into.gapMs.push_back(fields[2].toDouble());
        into.busyMs.push_back(fields[3].toDouble());
        qsizetype at = 0;
        for (int k = 0; k < 5; ++k)
            at += fields[k].size() + 1;
        into.how = QString::fromUtf8(line.mid(at));
        return true;
    }
    return false;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int compare(const QString &before, const QString &after, int rounds)
{
    std::map<std::string, std::pair<Figures, Figures>> figures;
    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "round %d/%d\n", round + 1, rounds);
        for (const Case &c : kCases) {
            auto &[was, now] = figures[c.name];
            // Which goes first changes every round.
            const bool beforeFirst = round % 2 == 0;
            for (int k = 0; k < 2; ++k) {
                const bool isBefore = (k == 0) == beforeFirst;
                if (!runChild(isBefore ? before : after, c.name, isBefore ? was : now))
                    std::fprintf(stderr, "  %s (%s): no figures\n", c.name, isBefore ? "before" : "after");
            }
        }
    }
    std::printf("Traffic tiles, medians of %d rounds (before: main's overlay; after: this branch)\n", rounds);
    std::printf("gap: the longest the main loop went without turning (wall clock, the machine's load included);\n"
                "busy: the longest main-thread CPU time between two turns of the loop\n");
    std::printf("%-16s %12s %12s %12s %12s %12s %12s\n", "case", "peak before", "peak after", "gap before",
                "gap after", "busy before", "busy after");
    for (const Case &c : kCases) {
        const auto &[was, now] = figures[c.name];
        std::printf("%-16s %9.0f MB %9.0f MB %9.1f ms %9.1f ms %9.1f ms %9.1f ms\n", c.name, median(was.peakMb),
                    median(now.peakMb), median(was.gapMs), median(now.gapMs), median(was.busyMs),
                    median(now.busyMs));
        std::printf("%-16s   before: %s\n%-16s   after:  %s\n", "", qPrintable(was.how), "", qPrintable(now.how));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir documents;
    bench::prepareRun(documents);
    QApplication app(argc, argv);
    QString only;
    QString before = QFileInfo(QCoreApplication::applicationDirPath(), "traffic_tiles_before_bench").filePath();
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--case"))
            only = QString::fromUtf8(argv[i + 1]);
        if (!std::strcmp(argv[i], "--before"))
            before = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (only.isEmpty())
        return compare(before, QCoreApplication::applicationFilePath(), bench::intOption(argc, argv, "--rounds", 9, 1));
    for (const Case &c : kCases)
        if (only == QLatin1String(c.name))
            return runCase(c);
    std::fprintf(stderr, "no case %s\n", qPrintable(only));
    return 1;
}
