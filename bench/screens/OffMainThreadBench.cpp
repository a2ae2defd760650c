// What outside input costs the main thread: for each hostile input, the peak
// resident memory above the start, the longest the main thread went without
// handling an event and the CPU time it spent, from the start of the read to
// its end.
//
//   off_main_thread_bench [--rounds N] [--wait S] [--before PATH]
//   off_main_thread_bench --case NAME        (one case, one line; the driver runs these)
//
// Cases: the reverse geocoder's 32 MB answer and its endless gzip replies
// (30:1, 1000:1); twelve list pictures of 2,048 pixels a side from the
// network and from the disk cache, and endless gzip picture replies; the
// favourite marks of 20,000 rows against 2,000 favourites; the contact picker
// over two cards beside a card of 1 MB and of 4 MB of printable junk.
//
// The same source built against the client as it was (the target
// off_main_thread_bench_before, see CMakeLists.txt) gives the figures before;
// the driver runs every case in a process of its own, before and after in
// turn, round after round, and prints the medians. Goal: no gap over 50 ms.
#include "BenchSupport.h"
#include "common/HostileBodies.h"
#include "common/LocalHttpServer.h"
#include "core/manager/CoreManager.h"
#include "geocoder/GeocoderServer.h"
#include "platform/location/NominatimGeocoder.h"
#include "platform/uikit/ABPeoplePickerNavigationController.h"
#include "platform/uikit/ImageLoader.h"
#include "support/MemoryPeak.h"
#include "support/JunkText.h"
#include "support/StderrCapture.h"
#include "tiles/BaseMapTileServer.h"

#include <QApplication>
#include <QBuffer>
#include <QTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <httplib.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KELVORA_BENCH_SIDE
#define KELVORA_BENCH_SIDE "after"
#endif

namespace {

using Kind = standin::HostileBodies::Kind;

int g_waitMs = 30000;

// The CPU time the calling thread has used.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs the main loop until the condition holds or the wait is over, asleep
// between events (so that the main thread's CPU time is the client's).
bool waitIdly(const std::function<bool()> &done, int waitMs)
{
    QEventLoop loop;
    QTimer check;
    check.setInterval(2);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    check.start();
    if (!done())
        loop.exec();
    return done();
}

struct Figures {
    double peakMb = 0;
    double gapMs = 0;
    // The main thread's CPU time; it includes the watch's own wake-ups (a
    // 1 ms timer), which cost some tenths of a millisecond a millisecond here.
    double cpuMs = 0;
    double doneMs = 0;
    QString outcome;
};

// Runs `start`, then the main loop until `done` holds (or the wait is over),
// watching the main thread's gaps and the memory peak.
Figures measure(const std::function<void()> &start, const std::function<bool()> &done,
                const std::function<QString()> &outcome)
{
    testsupport::MemoryPeak peak;
    bench::StallWatch stalls;
    stalls.start();
    const auto t0 = bench::Clock::now();
    const double cpu0 = threadCpuMs();
    start();
    const bool ended = waitIdly(done, g_waitMs);
    Figures f;
    f.gapMs = stalls.stop();
    f.cpuMs = threadCpuMs() - cpu0;
    f.doneMs = bench::msBetween(t0, bench::Clock::now());
    f.peakMb = double(peak.growthMb());
    f.outcome = ended ? outcome() : QStringLiteral("not done after %1 s").arg(g_waitMs / 1000);
    return f;
}

Figures geocode(const std::function<void(standin::GeocoderServer &)> &setUp)
{
    standin::GeocoderServer server;
    server.start(0);
    setUp(server);
    platform::NominatimGeocoder geocoder(server.baseUrl());
    bool answered = false;
    QString what;
    platform::Location where;
    where.coordinate = {26.0880, 119.3035};
    Figures f = measure(
        [&] {
            geocoder.reverseGeocodeLocation(where, [&](const QList<platform::Placemark> &placemarks,
                                                       const std::optional<platform::Error> &error) {
                answered = true;
                what = error ? error->localizedDescription()
                             : placemarks.value(0).locality.value_or(QStringLiteral("(no locality)"));
            });
        },
        [&] { return answered; }, [&] { return what; });
    server.hostile().stop();
    server.stop();
    return f;
}

// A 2,048-pixel picture, a different one for each number, some hundreds of
// kilobytes of PNG.
QByteArray bigPicture(int n)
{
    QImage image(2048, 2048, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + n * 17) & 0xff, (y / 8) & 0xff, ((x ^ y) / 64) & 0xff);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct PictureServer {
    standin::LocalHttpServer http;
    standin::HostileBodies hostile;
    QList<QByteArray> pictures;
    PictureServer()
    {
        for (int i = 0; i < 12; ++i)
            pictures << bigPicture(i);
        httplib::Server &server = http.reset();
        server.Get(R"(/p/(\d+)\.png)", [this](const httplib::Request &req, httplib::Response &res) {
            const QByteArray &png = pictures.at(std::stoi(req.matches[1]) % pictures.size());
            res.set_content(png.constData(), size_t(png.size()), "image/png");
        });
        server.Get("/gzip30.png", [this](const httplib::Request &, httplib::Response &res) {
            hostile.serve(Kind::GzipEndless30, res, "image/png");
        });
        server.Get("/gzip1000.png", [this](const httplib::Request &, httplib::Response &res) {
            hostile.serve(Kind::GzipEndless1000, res, "image/png");
        });
        http.listen(0);
    }
    ~PictureServer()
    {
        hostile.stop();
        http.stop();
    }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(http.port()).arg(path)); }
};

Figures loadPictures(const QList<QUrl> &urls, QObject &context)
{
    int loaded = 0;
    int shown = 0;
    return measure(
        [&] {
            for (const QUrl &url : urls)
                platform::ImageLoader::shared().loadImage(url, &context, [&](const QImage &image) {
                    ++loaded;
                    shown += image.isNull() ? 0 : 1;
                });
        },
        [&] { return loaded == urls.size(); },
        [&] { return QStringLiteral("%1 of %2 pictures shown").arg(shown).arg(urls.size()); });
}

QList<QUrl> pictureUrls(const PictureServer &server)
{
    QList<QUrl> urls;
    for (int i = 0; i < 12; ++i)
        urls << server.url(QStringLiteral("/p/%1.png").arg(i));
    return urls;
}

Figures favourites()
{
    constexpr int kRows = 20000;
    constexpr int kFavourites = 2000;
    for (int i = 0; i < kFavourites; ++i) {
        Varlo favourite;
        favourite.varloId = QStringLiteral("fav-%1").arg(i * 20);
        favourite.cityId = QStringLiteral("350100");
        favourite.typeCode = QStringLiteral("1");
        CoreManager::addFavVarlo(favourite);
    }
    QList<Varlo> rows(kRows);
    for (int i = 0; i < kRows; ++i)
        rows[i].varloId = QStringLiteral("fav-%1").arg(i);
    int marked = 0;
    bool done = false;
    return measure(
        [&] {
            // As a list screen does when it appears again: on the main thread.
            QTimer::singleShot(0, [&] {
                CoreManager::varloSetFav(rows, std::nullopt, QStringLiteral("350100"));
                for (const Varlo &v : rows)
                    marked += v.isFaved ? 1 : 0;
                done = true;
            });
        },
        [&] { return done; }, [&] { return QStringLiteral("%1 rows marked").arg(marked); });
}

Figures picker(qsizetype junkBytes)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("contacts.vcf")));
    file.open(QIODevice::WriteOnly);
    file.write("BEGIN:VCARD\nVERSION:3.0\nFN:甲\nTEL;TYPE=CELL:13800000001\nEND:VCARD\n"
               "BEGIN:VCARD\nVERSION:3.0\nFN:Junk\nNOTE:" + testsupport::printableJunk(junkBytes) + "\nEND:VCARD\n"
               "BEGIN:VCARD\nVERSION:3.0\nFN:乙\nTEL;TYPE=CELL:13800000002\nEND:VCARD\n");
    file.close();
    qputenv("KELVORA_CONTACTS_DIR", dir.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("no-bus")).toUtf8());
    std::unique_ptr<platform::ABPeoplePickerNavigationController> shown;
    testsupport::StderrCapture errors(dir.filePath(QStringLiteral("stderr.txt")));
    Figures f = measure(
        [&] {
            shown = std::make_unique<platform::ABPeoplePickerNavigationController>();
            shown->view();
        },
        [&] { return shown->isLoaded(); },
        [&] { return QStringLiteral("%1 people listed").arg(shown->people().size()); });
    const qint64 written = errors.restore();
    f.outcome += QStringLiteral(", %1 KB to stderr").arg(written / 1024);
    // A reading thread still at work is left to the end of the process.
    return f;
}

const std::vector<std::pair<const char *, std::function<Figures()>>> &cases()
{
    static const std::vector<std::pair<const char *, std::function<Figures()>>> all = {
        {"geocoder 32 MB answer", [] { return geocode([](auto &s) { s.setPaddingBytes(32 * 1024 * 1024 - 4096); }); }},
        {"geocoder gzip 30:1", [] { return geocode([](auto &s) { s.setHostileBody(Kind::GzipEndless30); }); }},
        {"geocoder gzip 1000:1", [] { return geocode([](auto &s) { s.setHostileBody(Kind::GzipEndless1000); }); }},
        {"pictures 2048 px, network",
         [] {
             PictureServer server;
             QObject context;
             return loadPictures(pictureUrls(server), context);
         }},
        {"pictures 2048 px, disk cache",
         [] {
             PictureServer server;
             QObject context;
             loadPictures(pictureUrls(server), context);
             platform::ImageLoader::shared().clearMemory();
             return loadPictures(pictureUrls(server), context);
         }},
        {"picture gzip 30:1",
         [] {
             PictureServer server;
             QObject context;
             return loadPictures({server.url(QStringLiteral("/gzip30.png"))}, context);
         }},
        {"picture gzip 1000:1",
         [] {
             PictureServer server;
             QObject context;
             return loadPictures({server.url(QStringLiteral("/gzip1000.png"))}, context);
         }},
        {"favourites 20000 rows x 2000", [] { return favourites(); }},
        {"picker, 1 MB junk vCard", [] { return picker(1024 * 1024); }},
        {"picker, 4 MB junk vCard", [] { return picker(4 * 1024 * 1024); }},
    };
    return all;
}

// One case in this process: one line, "peak gap done|outcome".
int runCase(const QString &name)
{
    for (const auto &[caseName, run] : cases()) {
        if (name != QLatin1String(caseName))
            continue;
        const Figures f = run();
        std::printf("%.1f %.1f %.1f %.1f|%s\n", f.peakMb, f.gapMs, f.cpuMs, f.doneMs, f.outcome.toUtf8().constData());
        std::fflush(stdout);
        // Reading threads a case left behind (a picker's) are not waited for.
        _exit(0);
    }
    std::fprintf(stderr, "no case %s\n", qPrintable(name));
    return 2;
}

struct Side {
    std::vector<double> peak, gap, cpu, done;
    QString outcome;
};

bool runChild(const QString &program, const QString &name, Side &side)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(program, {QStringLiteral("--case"), name, QStringLiteral("--wait"), QString::number(g_waitMs / 1000)});
    if (!child.waitForFinished(g_waitMs + 60000)) {
        child.kill();
        child.waitForFinished();
        side.outcome = QStringLiteral("no answer");
        return false;
    }
    const QString line = QString::fromUtf8(child.readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), -1);
    const QStringList figures = line.section(QLatin1Char('|'), 0, 0).split(QLatin1Char(' '));
    if (figures.size() != 4) {
        side.outcome = QStringLiteral("failed: ") + line;
        return false;
    }
    side.peak.push_back(figures[0].toDouble());
    side.gap.push_back(figures[1].toDouble());
    side.cpu.push_back(figures[2].toDouble());
    side.done.push_back(figures[3].toDouble());
    side.outcome = line.section(QLatin1Char('|'), 1);
    return true;
}

void printSide(const char *name, const char *side, const Side &s)
{
    std::printf("%-29s %-6s peak +%5.0f MB  longest gap %7.1f ms (max %7.1f)  main CPU %7.1f ms  done %8.1f ms  %s\n",
                name, side, bench::median(s.peak), bench::median(s.gap),
                s.gap.empty() ? 0.0 : *std::max_element(s.gap.begin(), s.gap.end()), bench::median(s.cpu),
                bench::median(s.done), s.outcome.toUtf8().constData());
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir documents;
    bench::prepareRun(documents);
    QString caseName;
    QString before;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--case"))
            caseName = QString::fromUtf8(argv[i + 1]);
        if (!std::strcmp(argv[i], "--before"))
            before = QString::fromUtf8(argv[i + 1]);
    }
    g_waitMs = bench::intOption(argc, argv, "--wait", 30, 1) * 1000;
    const int rounds = bench::intOption(argc, argv, "--rounds", 9, 1);
    QApplication app(argc, argv);
    if (!caseName.isEmpty())
        return runCase(caseName);

    const QString self = QCoreApplication::applicationFilePath();
    if (before.isEmpty())
        before = self + QStringLiteral("_before");
    const bool haveBefore = QFileInfo(before).isExecutable();
    std::printf("off-main-thread bench (%s), %d rounds, each case in a process of its own, medians; wait %d s\n"
                "before: %s\n\n",
                KELVORA_BENCH_SIDE, rounds, g_waitMs / 1000,
                haveBefore ? qPrintable(before) : "(none built: configure with KELVORA_BEFORE_BUILD)");
    std::fflush(stdout);
    for (const auto &[name, run] : cases()) {
        (void)run;
        Side after;
        Side was;
        for (int round = 0; round < rounds; ++round) {
            if (haveBefore)
                runChild(before, QString::fromLatin1(name), was);
            runChild(self, QString::fromLatin1(name), after);
        }
        if (haveBefore)
            printSide(name, "before", was);
        printSide(name, "after", after);
        std::fflush(stdout);
    }
    return 0;
}
