// Main-thread time of one pan step and one zoom step of the map screen:
//
//   map_bench [--rounds N] [--pins N]
//
// Two map screens side by side in one process, over the stand-in's base map
// (every tile already in memory) with the traffic service's timers held: one
// with 1,000 camera pins around Fuzhou, one with none. Each round takes, for
// each screen in turn, a drag of 40 points (one mouse move) and a wheel step
// (zooming in or out by one level, alternately), each with the repaint it
// causes, and measures the main thread's CPU time and the wall time of both.
// Goal: under 16 ms, one frame, with the pins.
#include "BenchSupport.h"
#include "map/MyMapViewController.h"
#include "map/traffic/TmcClock.h"
#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/BaseMapTiles.h"
#include "platform/mapkit/MapView.h"
#include "platform/uikit/UIWindow.h"
#include "tiles/BaseMapTileServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

namespace {

// Timers that never fire: the traffic service's steps stay out of the frame.
class HeldClock : public TmcClock {
public:
    TimerId startTimer(double, bool, std::function<void()>) override { return ++last_; }
    void stopTimer(TimerId) override {}
    bool isTimerActive(TimerId) const override { return false; }

private:
    TimerId last_ = 0;
};

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Series {
    const char *name;
    std::vector<double> cpu;
    std::vector<double> wall;
    void print() const
    {
        const auto [lo, hi] = std::minmax_element(cpu.begin(), cpu.end());
        std::printf("%-30s  main-thread CPU median %6.2f ms (min %6.2f, max %6.2f)"
                    "   wall median %6.2f ms   (%zu rounds)\n",
                    name, bench::median(cpu), *lo, *hi, bench::median(wall), cpu.size());
    }
};

struct Screen {
    platform::UIWindow window{platform::UIWindow::mainScreenBounds()};
    platform::ViewController *host = new platform::ViewController;
    MyMapViewController *map = nullptr;

    explicit Screen(const QList<Varlo> &cameras)
    {
        window.addSubviewOfController(host);
        window.makeKeyAndVisible();
        map = new MyMapViewController;
        map->varloList = cameras;
        map->trafficClock = std::make_shared<HeldClock>();
        host->presentModalViewController(map, false);
    }
    ~Screen() { delete host; }
    platform::MapView *view() const { return map->mapView(); }

    // The frame: the map and its pins drawn, as the window's backing store
    // would be (an offscreen window is never exposed, so it never paints).
    QImage frame{320, 413, QImage::Format_ARGB32_Premultiplied};
    void draw()
    {
        QCoreApplication::sendPostedEvents();
        view()->render(&frame);
    }

    // Everything the map shows, drawn once with every tile in memory.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            draw();
            bench::waitFor([&] { return view()->baseMapTiles()->isIdle(); }, 10000);
        }
    }

    // One event and the repaint it causes, timed.
    void step(QEvent *event, Series &series)
    {
        QCoreApplication::sendPostedEvents();
        const double cpu0 = threadMs();
        QElapsedTimer wall;
        wall.start();
        QCoreApplication::sendEvent(view(), event);
        draw();
        series.wall.push_back(wall.nsecsElapsed() / 1e6);
        series.cpu.push_back(threadMs() - cpu0);
    }

    void pan(double dx, Series &series)
    {
        const QPointF a(160, 200), b(160 + dx, 200);
        QMouseEvent press(QEvent::MouseButtonPress, a, view()->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view(), &press);
        // The drag begins past a few points; the step measured is a whole move.
        QMouseEvent start(QEvent::MouseMove, a + QPointF(dx / 8, 0), view()->mapToGlobal(a), Qt::NoButton,
                          Qt::LeftButton, {});
        QCoreApplication::sendEvent(view(), &start);
        draw();
        QMouseEvent move(QEvent::MouseMove, b, view()->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, {});
        step(&move, series);
        QMouseEvent release(QEvent::MouseButtonRelease, b, view()->mapToGlobal(b), Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(view(), &release);
    }

    void zoom(int direction, Series &series)
    {
        const QPointF at(160, 206);
        QWheelEvent wheel(at, view()->mapToGlobal(at), QPoint(), QPoint(0, 120 * direction), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        step(&wheel, series);
    }
};

} // namespace

int main(int argc, char **argv)
{
    const int rounds = bench::intOption(argc, argv, "--rounds", 15, 9);
    const int pins = bench::intOption(argc, argv, "--pins", 1000, 1);
    bench::defaultEnv("KELVORA_RESOURCES", KELVORA_RESOURCE_DIR);
    QTemporaryDir documents;
    bench::prepareRun(documents);
    QApplication application(argc, argv);

    standin::BaseMapTileServer tiles;
    if (!tiles.start(0)) {
        std::fprintf(stderr, "map_bench: no tile server\n");
        return 1;
    }
    qputenv(platform::BaseMapTiles::kServerSetting, tiles.urlTemplate().toUtf8());

    // Pins scattered over the city, about 30 km across: several hundred on
    // screen at level 12.
    QList<Varlo> cameras;
    std::mt19937 random(7);
    std::normal_distribution<double> spread(0.0, 0.06);
    for (int i = 0; i < pins; ++i) {
        Varlo v;
        v.varloId = QString::number(20000 + i);
        v.puName = QStringLiteral("福州摄像头%1").arg(i);
        v.latitude = QString::number(26.08 + spread(random), 'f', 6);
        v.longitude = QString::number(119.30 + spread(random), 'f', 6);
        cameras.append(v);
    }
    Screen empty(QList<Varlo>{});
    Screen full(cameras);
    for (Screen *s : {&empty, &full}) {
        s->view()->setCenterCoordinate({26.08, 119.30});
        s->view()->setZoomLevel(12);
        s->settle();
        // Both levels a zoom step visits, drawn once.
        s->view()->setZoomLevel(13);
        s->settle();
        s->view()->setZoomLevel(12);
        s->settle();
    }
    auto onScreen = [](Screen &s) {
        int n = 0;
        for (auto *v : s.view()->findChildren<platform::AnnotationView *>())
            n += v->isVisible();
        return n;
    };
    std::printf("%d pins, %d of them on screen at level 12\n", pins, onScreen(full));

    Series emptyPan{"pan step, empty map"}, fullPan{"pan step, 1,000 pins"};
    Series emptyZoom{"zoom step, empty map"}, fullZoom{"zoom step, 1,000 pins"};
    for (int r = 0; r < rounds; ++r) {
        const double dx = r % 2 ? -40 : 40;
        const int direction = r % 2 ? -1 : 1;  // 12 -> 13 -> 12 ...
        empty.pan(dx, emptyPan);
        full.pan(dx, fullPan);
        empty.zoom(direction, emptyZoom);
        full.zoom(direction, fullZoom);
        // Tiles a step uncovered come in between rounds, not inside one.
        empty.settle();
        full.settle();
    }
    for (const Series *s : {&emptyPan, &fullPan, &emptyZoom, &fullZoom})
        s->print();
    const double worst = std::max(bench::median(fullPan.cpu), bench::median(fullZoom.cpu));
    std::printf("%-30s  %6.2f ms -> %s\n", "slowest step with pins", worst,
                worst < 16.0 ? "within one frame" : "OVER 16 ms");
    return 0;
}
