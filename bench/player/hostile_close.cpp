// Hostile RTSP servers against the player, closed while they misbehave:
//
//   player_close_bench [--before <folder of main's RTSP access>] [--hold-ms N] [--rounds N] [--only TEXT]
//
// Each case runs in a process of its own, so that its peak memory is its own
// (--rounds times, before and after in turn, medians shown; --only runs the
// cases whose name holds the text):
// the scripted server misbehaves, the player plays it for --hold-ms (4000)
// and is then closed as the screen closes it (stop, then release). Measured:
// the process's peak memory growth from before the play to a second after the
// close, the longest gap of a 5 ms timer on the main thread while it plays
// and from the close to a second after it, and (after) when the player's
// control thread, which runs the stop, ended after the close. "after" is this build. "before" (with --before) loads main's RTSP
// access from the folder given and stops the library's player on the main
// thread, as main's player does. Every server leaves TEARDOWN unanswered and
// its end of the connection open.
#include "BenchSupport.h"
#include "media/ResolverSandbox.h"
#include "platform/media/ControlQueue.h"
#include "platform/media/VLCLibrary.h"
#include "platform/media/VideoSurface.h"
#include "player/VLCMediaPlayer.h"
#include "rtsp/ScriptedRtspServer.h"
#include "support/MemoryPeak.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using standin::rtsp::HostileVideo;
using standin::rtsp::ScriptedReply;
using standin::rtsp::ScriptedRtspServer;

// A fast camera sends about 1 MB/s; these send a LAN's flood, bounded so that
// the build before (which gathers without a limit) does not take the machine.
constexpr int kFloodBytesPerSecond = 16 * 1024 * 1024;

struct Case {
    const char *name;
    void (*configure)(ScriptedRtspServer &);
    // Plays a name that the resolver never answers (in namespaces of the
    // case's own), instead of the scripted server.
    bool unansweredName = false;
};

const Case kCases[] = {
    {"endless FU-A fragments", [](ScriptedRtspServer &s) {
         s.setVideo(HostileVideo::EndlessFragment);
         s.setVideoRate(kFloodBytesPerSecond);
     }},
    {"endless one-timestamp unit", [](ScriptedRtspServer &s) {
         s.setVideo(HostileVideo::EndlessAccessUnit);
         s.setVideoRate(kFloodBytesPerSecond);
     }},
    {"frozen-timestamp keyframes", [](ScriptedRtspServer &s) {
         s.setVideo(HostileVideo::FrozenKeyframes);
         s.setVideoRate(kFloodBytesPerSecond);
     }},
    {"5,000 H.264 streams, SETUP 2 s each", [](ScriptedRtspServer &s) {
         s.setDescription(ScriptedRtspServer::manyStreams(5000));
         s.setReply(QStringLiteral("SETUP"), {ScriptedReply::Action::Answer, QStringLiteral("200 OK"), 2000});
     }},
    // 2,000 rather than 20,000: before, each is a thread of its own.
    {"2,000 MPEG-TS streams", [](ScriptedRtspServer &s) {
         s.setDescription(ScriptedRtspServer::manyStreams(2000, true));
     }},
    {"silent server (DESCRIBE)", [](ScriptedRtspServer &s) {
         s.setReply(QStringLiteral("DESCRIBE"), {ScriptedReply::Action::Silent});
     }},
    {"trickling server (20 B/s)", [](ScriptedRtspServer &s) {
         s.setVideo(HostileVideo::EndlessFragment);
         s.setVideoRate(20);
     }},
    {"clock running ahead", [](ScriptedRtspServer &s) {
         s.setVideo(HostileVideo::FastKeyframes);
         s.setVideoRate(kFloodBytesPerSecond);
     }},
    {"empty frames after a picture", [](ScriptedRtspServer &s) {
         s.setVideo(HostileVideo::EmptyFramesAfterAPicture);
     }},
    // The description grows the connection's buffer; the frames come as fast
    // as the connection takes them.
    {"1 MB SDP, then small frames", [](ScriptedRtspServer &s) {
         s.setDescription(ScriptedRtspServer::paddedDescription(1000 * 1000));
         s.setVideo(HostileVideo::EmptyFrames);
     }},
    {"line ends for the SETUP reply", [](ScriptedRtspServer &s) {
         s.setVideo(HostileVideo::LineEnds);
         s.setReply(QStringLiteral("SETUP"), {ScriptedReply::Action::Flood});
     }},
    {"resolver never answers (15 s)", [](ScriptedRtspServer &) {}, true},
};

const char *option(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], name))
            return argv[i + 1];
    return nullptr;
}

// One case in this process; prints "<peak MB> <stall playing ms> <stall
// closing ms> <control thread ended ms>" (the last -1 when the stop ran on the
// main thread).
int runCase(int argc, char **argv, const Case &c, bool before, int holdMs)
{
    QApplication application(argc, argv);
    ScriptedRtspServer server;
    c.configure(server);
    server.setReply(QStringLiteral("TEARDOWN"), {ScriptedReply::Action::Silent});
    if (!server.start())
        return 1;
    std::unique_ptr<mediatest::SilentNameServer> names;
    if (c.unansweredName)
        names = std::make_unique<mediatest::SilentNameServer>();

    // a view of its own, as the player screen's: pictures that decode go there
    platform::media::VideoSurface view;
    view.resize(320, 240);
    auto player = std::make_unique<VLCMediaPlayer>(&view);
    player->setTcpMode(1);
    player->setMedia(VLCMedia::mediaWithURL(
        QUrl(c.unansweredName ? QStringLiteral("rtsp://camera.kelvora.test:554/stream") : server.url())));
    // Looked up once per process, on the first play: not part of what is measured.
    platform::media::VLCLibrary::soundOutputUsable();
    testsupport::MemoryPeak peak;
    double longestGap = 0;
    auto last = bench::Clock::now();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = bench::Clock::now();
        longestGap = std::max(longestGap, bench::msBetween(last, now));
        last = now;
    });
    ticker.start(5);
    player->play();
    bench::waitFor([] { return false; }, holdMs);
    const double playingGap = longestGap;
    longestGap = 0;
    last = bench::Clock::now();

    const auto closed = bench::Clock::now();
    if (before)
        libvlc_media_player_stop(player->libVLCMediaPlayer());
    else
        player->stop();
    player.reset();
    // When the player's control thread ended (it ends once it has run the
    // stop and the release), waited for beside the main loop.
    auto controlEnded = std::make_shared<std::atomic<double>>(-1);
    if (!before) {
        std::thread([controlEnded, closed] {
            platform::media::ControlQueue::waitForAll();
            *controlEnded = bench::msBetween(closed, bench::Clock::now());
        }).detach();
    }
    bench::waitFor([] { return false; }, 1000);
    if (!before)
        bench::waitFor([&] { return *controlEnded >= 0; }, 60000);
    std::printf("%lld %.1f %.1f %.1f\n", static_cast<long long>(peak.growthMb()), playingGap, longestGap,
                controlEnded->load());
    std::fflush(stdout);
    // The case's server goes with the process.
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    const int holdMs = bench::intOption(argc, argv, "--hold-ms", 4000, 100);
    QTemporaryDir documents;
    bench::prepareRun(documents);
    if (const char *index = option(argc, argv, "--case")) {
        // before any thread starts; the resolver gives up after 3 tries of 5 s
        if (kCases[std::atoi(index)].unansweredName) {
            const std::string why = mediatest::enterResolverSandbox("timeout:5 attempts:3");
            if (!why.empty()) {
                std::fprintf(stderr, "%s\n", why.c_str());
                return 1;
            }
        }
        const bool before = option(argc, argv, "--variant") && !std::strcmp(option(argc, argv, "--variant"), "before");
        qputenv("VLC_PLUGIN_PATH", before ? QByteArray(option(argc, argv, "--before")) : QByteArray(KELVORA_VLC_PLUGIN_DIR));
        return runCase(argc, argv, kCases[std::atoi(index)], before, holdMs);
    }

    const char *beforeDir = option(argc, argv, "--before");
    const int rounds = bench::intOption(argc, argv, "--rounds", 1, 1);
    const char *only = option(argc, argv, "--only");
    std::printf("Player closed while the server misbehaves (played %d ms first); medians of %d round(s), "
                "before and after in turn\n",
                holdMs, rounds);
    std::printf("%-38s %-7s %12s %28s %16s\n", "case", "build", "peak memory", "longest main stall: playing  closing",
                "control ended");
    for (size_t i = 0; i < std::size(kCases); ++i) {
        if (only && !QString::fromLatin1(kCases[i].name).contains(QLatin1String(only)))
            continue;
        struct Figures {
            std::vector<double> mb, playing, closing, control;
            int failures = 0, exitCode = 0;
        } figures[2];
        for (int round = 0; round < rounds; ++round) {
            for (int v = 0; v < 2; ++v) {
                const char *variant = v == 0 ? "before" : "after";
                if (v == 0 && !beforeDir)
                    continue;
                QStringList args{QStringLiteral("--case"), QString::number(i), QStringLiteral("--variant"),
                                 QLatin1String(variant), QStringLiteral("--hold-ms"), QString::number(holdMs)};
                if (beforeDir)
                    args << QStringLiteral("--before") << QString::fromLocal8Bit(beforeDir);
                QProcess child;
                child.setStandardErrorFile(QProcess::nullDevice());
                child.start(QString::fromLocal8Bit(argv[0]), args);
                child.waitForFinished(-1);
                long long mb = -1;
                double playing = -1, closing = -1, control = -1;
                Figures &f = figures[v];
                if (std::sscanf(child.readAllStandardOutput().constData(), "%lld %lf %lf %lf", &mb, &playing,
                                &closing, &control) != 4) {
                    ++f.failures;
                    f.exitCode = child.exitCode();
                    continue;
                }
                f.mb.push_back(double(mb));
                f.playing.push_back(playing);
                f.closing.push_back(closing);
                f.control.push_back(control);
            }
        }
        for (int v = 0; v < 2; ++v) {
            const char *variant = v == 0 ? "before" : "after";
            const Figures &f = figures[v];
            if (v == 0 && !beforeDir)
                continue;
            if (f.mb.empty()) {
                std::printf("%-38s %-7s   (no result, exit %d)\n", kCases[i].name, variant, f.exitCode);
                continue;
            }
            const double control = bench::median(f.control);
            std::printf("%-38s %-7s %9.0f MB %20.1f ms %8.1f ms ", kCases[i].name, variant, bench::median(f.mb),
                        bench::median(f.playing), bench::median(f.closing));
            if (control < 0)
                std::printf("%13s", "(on main)");
            else
                std::printf("%10.1f ms", control);
            if (f.failures)
                std::printf("  (%d round(s) without a result)", f.failures);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
