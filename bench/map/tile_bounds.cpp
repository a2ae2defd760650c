// What a hostile tile server costs the client: the base map's tiles asked of
// a stand-in that sends, as every tile, an image bomb (a PNG of some 100 KB
// that decodes to 6000 x 5000 pixels), the same bomb from the disk cache, a
// reply that never ends, or one that trickles a byte every 200 ms; beside
// them the stand-in's good tiles.
//
//   tile_bounds_bench [--rounds N] [--tiles N] [--case NAME]
//
// For each case and round, with a fresh disk cache: the peak resident memory
// above the start, what stays resident once the tiles are gone, the longest
// the main loop went without turning (a 1 ms timer's longest gap) and the
// main thread's CPU time until every tile is in or given up. A case that
// passes 1.5 GB is stopped there (the machine is shared). The trickle waits
// up to 40 s for its download slots to come free.
#include "BenchSupport.h"
#include "HostileProbe.h"
#include "platform/mapkit/BaseMapTiles.h"
#include "tiles/BaseMapTileServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>

using platform::BaseMapTiles;
using platform::TileKey;
using Fault = standin::BaseMapTileServer::Fault;

namespace {

struct Round {
    double peakMb = 0;
    double afterMb = 0;
    double stallMs = 0;
    double cpuMs = 0;
    double wallMs = 0;
    int loaded = 0;
    int started = 0;       // downloads begun: past 4, a slot came free
    double sentMb = 0;     // what the server got out of its hostile bodies
    bool stopped = false;  // passed the memory cap
    bool freed = true;     // every download slot came free
};

Round runCase(const QString &name, Fault fault, bool bombOnDisk, int tiles, int waitMs)
{
    QTemporaryDir cache;
    standin::BaseMapTileServer server;
    server.start(0);
    server.setFault(bombOnDisk ? Fault::None : fault);
    const QString url = server.urlTemplate();
    QList<TileKey> keys;
    for (int i = 0; i < tiles; ++i)
        keys.append({14, 13620 + i % 8, 6942 + i / 8});
    auto made = std::make_unique<BaseMapTiles>(url, BaseMapTiles::cacheFolderFor(url, cache.path()));
    if (bombOnDisk) {
        static const QByteArray bomb = standin::BaseMapTileServer::plainPng(6000, 5000);
        for (const TileKey &key : keys) {
            const QString path = made->cachePath(key);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bomb);
        }
    }

    Round round;
    bench::HostileProbe probe;
    made->request(keys);
    bench::waitFor([&] { return made->isIdle() || probe.stopped(); }, waitMs);
    probe.finish();
    round.stopped = probe.stopped();
    round.stallMs = probe.stallMs();
    round.cpuMs = probe.cpuMs();
    round.wallMs = probe.wallMs();
    round.peakMb = probe.peakMb();
    round.freed = made->downloadsInFlight() == 0;
    round.started = made->downloadsStarted();
    round.sentMb = double(server.hostile().bytesSent()) / (1024 * 1024);
    for (const TileKey &key : keys)
        round.loaded += !made->cachedTile(key).isNull();
    made.reset();
    server.stop();
    bench::waitFor([] { return false; }, 300);
    round.afterMb = probe.residentMb();
    std::printf("  %-14s peak +%6.0f MB  after +%6.0f MB  stall %7.1f ms  main CPU %8.1f ms  wall %7.0f ms  "
                "tiles %d/%d  downloads begun %d  sent %.0f MB%s%s\n",
                qPrintable(name), round.peakMb, round.afterMb, round.stallMs, round.cpuMs, round.wallMs, round.loaded,
                tiles, round.started, round.sentMb, round.stopped ? "  STOPPED at 1.5 GB" : "", round.freed ? "" : "  slots still busy");
    std::fflush(stdout);
    return round;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir documents;
    bench::prepareRun(documents);
    QApplication app(argc, argv);
    const int rounds = bench::intOption(argc, argv, "--rounds", 9, 1);
    const int tiles = bench::intOption(argc, argv, "--tiles", 24, 1);
    struct Case {
        const char *name;
        Fault fault;
        bool onDisk;
        int rounds;
        int waitMs;
    } cases[] = {
        {"good", Fault::None, false, rounds, 20000},
        {"bomb", Fault::Bomb, false, rounds, 20000},
        {"bomb on disk", Fault::None, true, rounds, 20000},
        {"endless", Fault::Endless, false, std::min(rounds, 3), 20000},
        {"trickle", Fault::Trickle, false, 1, 40000},
    };
    QString only;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--case"))
            only = QString::fromLocal8Bit(argv[i + 1]);
    for (const Case &c : cases) {
        if (!only.isEmpty() && only != QLatin1String(c.name))
            continue;
        std::printf("%s (%d tiles):\n", c.name, tiles);
        std::vector<double> peak, after, stall, cpu;
        for (int r = 0; r < c.rounds; ++r) {
            const Round round = runCase(QString::fromLatin1(c.name), c.fault, c.onDisk, tiles, c.waitMs);
            peak.push_back(round.peakMb);
            after.push_back(round.afterMb);
            stall.push_back(round.stallMs);
            cpu.push_back(round.cpuMs);
        }
        std::printf("  median of %d: peak +%.0f MB, after +%.0f MB, longest stall %.1f ms, main CPU %.1f ms\n\n",
                    c.rounds, bench::median(peak), bench::median(after), bench::median(stall), bench::median(cpu));
    }
    return 0;
}
