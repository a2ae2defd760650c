// How much time the traffic overlay's work costs (on the traffic work thread;
// the main thread's gaps are traffic_tiles_bench's):
//  - one tile rendered from a vector text of 500 road points, green base and
//    coloured tile, PNG encoding and writing included;
//  - one tile of one road of 4,000 points, the most a tile is drawn with,
//    winding across it in steps of a fraction of a pixel (and of 10,000,
//    for the cost of more), asked for and installed by the service;
//  - one refresh step over 12 visible tiles whose files are all cached (the
//    map being panned between two places). Goal: under 16 ms, one frame.
#include "map/traffic/QRVTmcServiceController.h"
#include "map/traffic/TmcText.h"
#include "map/traffic/TmcTileWork.h"
#include "platform/mapkit/MapView.h"
#include "traffic/TrafficRoads.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Timers that fire only when the bench says so.
class ManualClock : public TmcClock {
public:
    TimerId startTimer(double, bool repeating, std::function<void()> fire) override
    {
        timers_.insert(++last_, {repeating, std::move(fire)});
        return last_;
    }
    void stopTimer(TimerId id) override { timers_.remove(id); }
    bool isTimerActive(TimerId id) const override { return timers_.contains(id); }
    void fireOneShots()
    {
        const auto ids = timers_.keys();
        for (TimerId id : ids) {
            auto it = timers_.find(id);
            if (it == timers_.end() || it->repeating)
                continue;
            auto fire = std::move(it->fire);
            timers_.erase(it);
            fire();
        }
    }

private:
    struct Timer {
        bool repeating;
        std::function<void()> fire;
    };
    QMap<TimerId, Timer> timers_;
    TimerId last_ = 0;
};

struct Documents {
    Documents() { qputenv("KELVORA_DOCUMENTS", dir.path().toLocal8Bit()); }
    QTemporaryDir dir;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void BM_RenderAndColourTile(benchmark::State &state)
{
    Documents documents;
    auto clock = std::make_shared<ManualClock>();
    auto service = QRVTmcServiceController::initWithHttpIP("127.0.0.1", 9, "QorvTmcImage", 300, 350100, true, clock);
    const double w = 119.27, n = 26.12, e = 119.36, s = 26.04;
    // 25 roads of 20 points each, half of them listed with a level.
    QByteArray vector = "119.27|26.12|119.36|26.04";
    QByteArray status;
    for (int r = 0; r < 25; ++r) {
        vector += "#R" + QByteArray::number(r) + ';';
        for (int p = 0; p < 20; ++p) {
            const double t = p / 19.0;
            const double lon = w + (e - w) * t;
            const double lat = s + (n - s) * (0.5 + 0.45 * std::sin(t * 6.0 + r));
            vector += (p ? "," : "") + QByteArray::number(lon, 'g', 17) + ',' + QByteArray::number(lat, 'g', 17);
        }
        if (r % 2 == 0)
            status += "R" + QByteArray::number(r) + (r % 4 ? ",B\r\n" : ",A\r\n");
    }
    vector += '#';
    const QString key = QRVTmcServiceController::tileKey(3405, 1740, 12);
    writeFile(service->vectorFilePath(key), vector);
    writeFile(service->statusFilePath(), status);
    tmcwork::CacheGuard guard;
    tmcwork::TileWork work;
    work.key = key;
    work.zoomLevel = 12;
    work.vectorPath = service->vectorFilePath(key);
    work.basePath = service->baseImagePath(key);
    work.colouredPath = service->colouredImagePath(key);
    work.statusPath = service->statusFilePath();
    for (auto _ : state) {
        QFile::remove(work.basePath);
        QFile::remove(work.colouredPath);
        auto shown = tmcwork::drawTile(work, guard);
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_RenderAndColourTile)->Unit(benchmark::kMillisecond);

void BM_RenderTileAtThePointCap(benchmark::State &state)
{
    Documents documents;
    auto clock = std::make_shared<ManualClock>();
    auto service = QRVTmcServiceController::initWithHttpIP("127.0.0.1", 9, "QorvTmcImage", 300, 350100, true, clock);
    const double w = 119.27, n = 26.12, e = 119.36, s = 26.04;
    const int points = int(state.range(0));
    QByteArray vector = "119.27|26.12|119.36|26.04#R0;";
    for (int p = 0; p < points; ++p) {
        const double lon = w + (e - w) * p / points;
        const double lat = s + (n - s) * (0.5 + 0.3 * std::sin(p * 0.001));
        vector += (p ? "," : "") + QByteArray::number(lon, 'f', 5) + ',' + QByteArray::number(lat, 'f', 5);
    }
    vector += '#';
    const QString key = QRVTmcServiceController::tileKey(3405, 1740, 12);
    writeFile(service->vectorFilePath(key), vector);
    writeFile(service->statusFilePath(), "R0,A\r\n");
    for (auto _ : state) {
        QFile::remove(service->baseImagePath(key));
        QFile::remove(service->colouredImagePath(key));
        // Drawing as the refresh step does: read, check, base and coloured tile.
        service->Drawing(key, service->colouredImagePath(key));
        while (service->isDrawing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    state.counters["shown"] = double(service->publishedTiles().size());
}
BENCHMARK(BM_RenderTileAtThePointCap)->Arg(tmctext::kMaxTilePoints)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RefreshStepAllCached(benchmark::State &state)
{
    Documents documents;
    auto clock = std::make_shared<ManualClock>();
    auto service = QRVTmcServiceController::initWithHttpIP("127.0.0.1", 9, "QorvTmcImage", 300, 350100, true, clock);
    // State "status present", without the network.
    service->suspend();
    writeFile(service->statusFilePath(), standin::traffic::statusText(350100, 7));

    platform::MapView map(QRect(0, 0, 640, 480));
    map.setZoomLevel(14);
    const platform::GeoCoordinate places[] = {{26.08, 119.30}, {26.08, 119.36}};
    const QRegularExpression keyPattern(QStringLiteral("x=(\\d+)&y=(\\d+)&z=(\\d+)"));
    auto step = [&](const platform::GeoCoordinate &place) {
        map.setCenterCoordinate(place);
        service->freshScreenCoordinateRangeWithmapView(&map);
        clock->fireOneShots();
        while (service->isDrawing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    // Cache every vector text, then draw once so bases and coloured tiles exist.
    for (const auto &place : places) {
        step(place);
        for (const QString &key : service->wantedTiles()) {
            const auto m = keyPattern.match(key);
            writeFile(service->vectorFilePath(key),
                      standin::traffic::tileText(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()));
        }
        service->suspend();
        step(place);
        service->suspend();
    }
    int i = 0;
    qsizetype tiles = 0;
    for (auto _ : state) {
        step(places[i++ % 2]);
        tiles = service->publishedTiles().size();
    }
    state.counters["tiles"] = double(tiles);
}
BENCHMARK(BM_RefreshStepAllCached)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
