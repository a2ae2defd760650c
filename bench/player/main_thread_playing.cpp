// What a 1080p camera playing in the player screen costs the main thread: the
// longest the main loop went without turning (a 1 ms timer's longest gap) and
// the main thread's CPU time, over a few seconds of playing after the first
// picture. The screen is phone-sized (320 x 480); at a scale factor of 3 (a
// high-density desktop) its video view is about 960 x 720 pixels.
//
//   player_main_thread_bench [--rounds N] [--seconds S] [--before BINARY]
//
// Each round plays in a child process of its own, one per build and scale,
// in alternating order: this program, and with --before the same bench built
// from main's player and media sources (the target
// player_main_thread_bench_before, configured with
// -DKELVORA_BENCH_BEFORE_REF=main), so that both stand in one run. The
// camera is GStreamer's RTSP server serving a 1080p H.264 clip made with
// ffmpeg on the first run.
#include "BenchSupport.h"
#include "HostileProbe.h"

#include "core/entity/Varlo.h"
#include "platform/media/VideoSurface.h"
#include "platform/uikit/UIWindow.h"
#include "player/MVLCMovieViewController.h"
#include "rtsp/ClipMaker.h"
#include "rtsp/ClipRtspServer.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Paints of the video view, so both builds are seen to paint.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// One play in the player screen; prints "gap cpu wall pictures paints".
int runChild(const QString &url, int seconds)
{
    platform::UIWindow window(platform::UIWindow::mainScreenBounds());
    auto *host = new platform::ViewController;
    window.addSubviewOfController(host);
    window.makeKeyAndVisible();
    auto *screen = new MVLCMovieViewController;
    Varlo camera = Varlo::init();
    camera.rtspAddr = url;
    camera.netType = QStringLiteral("1");
    camera.linkType = QStringLiteral("0");
    screen->setVarlo(camera);
    host->presentModalViewController(screen, true);
    auto *surface = screen->view()->findChild<platform::media::VideoSurface *>();
    if (!surface || !bench::waitFor([&] { return screen->mediaPlayer()->frameSink()->frameCount() > 0; }, 30000)) {
        std::fprintf(stderr, "no picture\n");
        return 1;
    }
    PaintCounter paints;
    surface->installEventFilter(&paints);
    const int first = screen->mediaPlayer()->frameSink()->frameCount();
    bench::HostileProbe probe;
    // The main loop itself, idle but for what the play gives it.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    probe.finish();
    const int pictures = screen->mediaPlayer()->frameSink()->frameCount() - first;
    surface->removeEventFilter(&paints);
    screen->dismiss(nullptr);
    std::printf("RESULT %.2f %.2f %.2f %d %d\n", probe.stallMs(), probe.cpuMs(), probe.wallMs(), pictures, paints.paints);
    std::fflush(stdout);
    // The play's stop runs on its control thread; the process ends with it.
    bench::waitFor([] { return false; }, 300);
    delete host;
    return 0;
}

QString make1080pClip(QString *error)
{
    const QString path = QDir(standin::rtsp::clipCacheDir()).filePath(QStringLiteral("testsrc-1920x1080-25fps-40s.mp4"));
    if (QFileInfo(path).size() > 0)
        return path;
    QDir().mkpath(QFileInfo(path).path());
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=1920x1080:rate=25:duration=40"), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-profile:v"), QStringLiteral("main"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("50"),
                  QStringLiteral("-bf"), QStringLiteral("0"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                  QStringLiteral("-threads"), QStringLiteral("2"), path + QStringLiteral(".part.mp4")});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        *error = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        return {};
    }
    QFile::rename(path + QStringLiteral(".part.mp4"), path);
    return path;
}

struct Figures {
    bench::Series gap, cpu, share, pictures, paints;
    explicit Figures(const std::string &name)
        : gap{strdup((name + ": longest main-loop gap").c_str()), {}},
          cpu{strdup((name + ": main-thread CPU").c_str()), {}},
          share{strdup((name + ": main-thread CPU, % of wall (as ms)").c_str()), {}},
          pictures{strdup((name + ": new pictures (count, as ms)").c_str()), {}},
          paints{strdup((name + ": paints of the view (count, as ms)").c_str()), {}}
    {
    }
};

bool runRound(const QString &binary, const QString &url, int seconds, int scale, Figures &f)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    child.setProcessEnvironment(env);
    child.start(binary, {QStringLiteral("--child"), url, QStringLiteral("--seconds"), QString::number(seconds)});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    const QByteArray out = child.readAllStandardOutput();
    const int at = out.indexOf("RESULT ");
    if (at < 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(binary), child.readAllStandardError().right(2000).constData());
        return false;
    }
    double gap = 0, cpu = 0, wall = 0;
    int pictures = 0, paints = 0;
    std::sscanf(out.constData() + at, "RESULT %lf %lf %lf %d %d", &gap, &cpu, &wall, &pictures, &paints);
    f.gap.ms.push_back(gap);
    f.cpu.ms.push_back(cpu);
    f.share.ms.push_back(wall > 0 ? 100 * cpu / wall : 0);
    f.pictures.ms.push_back(pictures);
    f.paints.ms.push_back(paints);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir documents;
    bench::prepareRun(documents);
    bench::defaultEnv("VLC_PLUGIN_PATH", KELVORA_VLC_PLUGIN_DIR);
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--child")) {
            QApplication app(argc, argv);
            return runChild(QString::fromLocal8Bit(argv[i + 1]), bench::intOption(argc, argv, "--seconds", 5, 1));
        }
    }
    QCoreApplication app(argc, argv);
    const int rounds = bench::intOption(argc, argv, "--rounds", 9, 1);
    const int seconds = bench::intOption(argc, argv, "--seconds", 5, 1);
    QString before;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--before"))
            before = QString::fromLocal8Bit(argv[i + 1]);

    QString error;
    const QString clip = make1080pClip(&error);
    standin::rtsp::ClipRtspServer server;
    if (clip.isEmpty() || !server.start(0, clip, &error)) {
        std::fprintf(stderr, "camera: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("1080p camera %s, %d rounds of %d s of playing, each in a process of its own\n", qPrintable(server.url()),
                rounds, seconds);

    struct Build {
        const char *name;
        QString binary;
    };
    std::vector<Build> builds{{"after", QCoreApplication::applicationFilePath()}};
    if (!before.isEmpty())
        builds.insert(builds.begin(), Build{"before (main)", before});
    std::map<std::string, std::unique_ptr<Figures>> figures;
    for (int round = 0; round < rounds; ++round) {
        for (int scale : {1, 3}) {
            for (size_t k = 0; k < builds.size(); ++k) {
                const Build &b = builds[(k + size_t(round)) % builds.size()];
                const std::string name = std::string(b.name) + ", scale " + std::to_string(scale);
                auto &f = figures[name];
                if (!f)
                    f = std::make_unique<Figures>(name);
                if (!runRound(b.binary, server.url(), seconds, scale, *f))
                    std::fprintf(stderr, "round %d of %s failed\n", round, name.c_str());
            }
        }
        std::fprintf(stderr, "round %d done\n", round + 1);
    }
    for (const auto &[name, f] : figures) {
        f->gap.print();
        f->cpu.print();
        f->share.print();
        f->pictures.print();
        f->paints.print();
    }
    return 0;
}
