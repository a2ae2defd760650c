// What a hostile camera costs the player: the scripted RTSP server streams,
// at up to 100 MB a second (about what such a camera was seen to send), one
// access unit without end, keyframes whose time never moves, a fragmented NAL
// unit without end, keyframes whose clock runs ahead of the wall clock, leaps
// or runs backwards, frames that hold no picture (after a picture, or behind
// a description of a megabyte), filler data whose time moves, pictures of one
// NAL unit more than the cap, MPEG-TS without video, line ends instead of the
// SETUP reply; beside them a live camera that behaves.
//
//   player_hostile_bench [--before PLUGIN_DIR] [--limit SECONDS]
//
// For each case, a bare player (with its view) plays over TCP with the shipped
// settings until the error state: the peak resident memory above the start
// and in all, the longest the main loop went without turning while it played
// (a 1 ms timer's longest gap), the time to the error, how long stop() then
// took (the close path, apart from the stalls while playing), the keyframe
// requests the camera received and what it sent. A case that passes 1.5 GB
// above the start, or plays on past the limit (60 s), is stopped there (the
// machine is shared). With --before, the same cases run first in a child
// process whose libVLC loads the RTSP access from PLUGIN_DIR (a build of an
// earlier version), so that both stand in one run.
#include "BenchSupport.h"
#include "HostileProbe.h"
#include "platform/media/VideoSurface.h"
#include "player/VLCMediaPlayer.h"
#include "rtsp/ClipRtspServer.h"
#include "rtsp/ScriptedRtspServer.h"
#include "support/MemoryPeak.h"

#include <QApplication>
#include <QProcess>
#include <QUrl>

#include <cstdio>
#include <cstring>

using standin::rtsp::ClipRtspServer;
using standin::rtsp::HostileVideo;
using standin::rtsp::ScriptedReply;
using standin::rtsp::ScriptedRtspServer;
using testsupport::MemoryPeak;

namespace {

constexpr int kVideoRate = 100 << 20;

struct Outcome {
    double peakMb = 0;       // above the start
    double peakTotalMb = 0;  // the process's own peak
    double stallMs = 0;
    double errorAfterMs = -1;
    double stopMs = 0;
    int requests = 0;
    double sentMb = 0;
    int pictures = 0;
    const char *ended = "error";
};

// Plays the address until the error state, the memory cap or the limit.
Outcome play(const QString &url, int limitSeconds)
{
    Outcome o;
    MemoryPeak peak;
    platform::media::VideoSurface view;
    view.resize(320, 240);
    VLCMediaPlayer player(&view);
    player.setTcpMode(1);
    bool failed = false;
    QObject::connect(&player, &VLCMediaPlayer::stateChanged, [&] {
        failed = failed || player.state() == VLCMediaPlayer::PlayerStateError;
    });
    bench::HostileProbe watch;
    QElapsedTimer wall;
    wall.start();
    player.setMedia(VLCMedia::mediaWithURL(QUrl(url)));
    player.play();
    bench::waitFor([&] { return failed || watch.stopped(); }, limitSeconds * 1000);
    if (failed)
        o.errorAfterMs = double(wall.elapsed());
    else
        o.ended = watch.stopped() ? "STOPPED at 1.5 GB" : "still playing at the limit";
    o.pictures = view.frameSink()->frameCount();
    watch.finish();
    o.stallMs = watch.stallMs();
    QElapsedTimer stopping;
    stopping.start();
    player.stop();
    o.stopMs = double(stopping.nsecsElapsed()) / 1e6;
    bench::waitFor([] { return false; }, 100);
    o.peakMb = double(peak.growthMb());
    o.peakTotalMb = double(MemoryPeak::kilobytes("VmHWM:")) / 1024;
    return o;
}

void print(const char *label, const char *name, const Outcome &o)
{
    std::printf("  %-6s %-20s peak +%6.0f MB (%5.0f MB in all)  stall %6.1f ms  stop %6.1f ms  ", label, name, o.peakMb,
                o.peakTotalMb, o.stallMs, o.stopMs);
    if (o.errorAfterMs >= 0)
        std::printf("error after %6.0f ms", o.errorAfterMs);
    else
        std::printf("%s", o.ended);
    std::printf("  keyframe requests %d  sent %.0f MB  pictures %d\n", o.requests, o.sentMb, o.pictures);
    std::fflush(stdout);
}

int runCases(const char *label, int limitSeconds)
{
    const struct {
        const char *name;
        HostileVideo video;
        QByteArray (*description)();
        const char *floodOn;
    } cases[] = {
        {"endless access unit", HostileVideo::EndlessAccessUnit, nullptr, nullptr},
        {"frozen keyframes", HostileVideo::FrozenKeyframes, nullptr, nullptr},
        {"endless fragment", HostileVideo::EndlessFragment, nullptr, nullptr},
        {"clock running ahead", HostileVideo::FastKeyframes, nullptr, nullptr},
        {"leaping timestamps", HostileVideo::LeapingKeyframes, nullptr, nullptr},
        {"timestamps backwards", HostileVideo::BackwardsKeyframes, nullptr, nullptr},
        {"empty frames", HostileVideo::EmptyFramesAfterAPicture, nullptr, nullptr},
        {"filler, time moving", HostileVideo::FillerAfterAPicture, nullptr, nullptr},
        {"4,097-NAL pictures", HostileVideo::OversizedPictures, nullptr, nullptr},
        {"MPEG-TS, no video", HostileVideo::TransportWithoutVideo,
         [] { return ScriptedRtspServer::manyStreams(1, true); }, nullptr},
        {"1 MB SDP, small frames", HostileVideo::EmptyFrames,
         [] { return ScriptedRtspServer::paddedDescription(1000 * 1000); }, nullptr},
        {"line ends for SETUP", HostileVideo::LineEnds, nullptr, "SETUP"},
    };
    for (const auto &c : cases) {
        ScriptedRtspServer server;
        server.setVideo(c.video);
        server.setVideoRate(kVideoRate);
        if (c.description)
            server.setDescription(c.description());
        if (c.floodOn)
            server.setReply(QString::fromLatin1(c.floodOn), {ScriptedReply::Action::Flood});
        if (!server.start()) {
            std::fprintf(stderr, "the scripted server did not start\n");
            return 1;
        }
        Outcome o = play(server.url(), limitSeconds);
        o.requests = server.keyframeRequests();
        o.sentMb = double(server.videoBytesSent()) / (1024 * 1024);
        server.stop();
        print(label, c.name, o);
    }
    // A camera that behaves, for the same figures while it plays (10 s).
    ClipRtspServer live;
    ClipRtspServer::Live camera;
    camera.keyframeAfterMs = 500;
    QString error;
    if (!live.startLive(0, camera, &error)) {
        std::fprintf(stderr, "live camera: %s\n", qPrintable(error));
        return 1;
    }
    Outcome o = play(live.url(), 10);
    o.requests = live.keyframeRequests();
    o.ended = "played 10 s";
    print(label, "good live camera", o);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int limitSeconds = bench::intOption(argc, argv, "--limit", 60, 5);
    QString before;
    bool child = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--before") && i + 1 < argc)
            before = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--child"))
            child = true;
    }
    bench::defaultEnv("VLC_PLUGIN_PATH", KELVORA_VLC_PLUGIN_DIR);
    QTemporaryDir documents;
    bench::prepareRun(documents);
    QApplication application(argc, argv);

    std::printf("Hostile cameras over TCP, the player's shipped settings (10 s without a new picture ends a stream)\n");
    std::fflush(stdout);
    if (!before.isEmpty()) {
        QProcess earlier;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VLC_PLUGIN_PATH"), before);
        earlier.setProcessEnvironment(env);
        earlier.setProcessChannelMode(QProcess::ForwardedChannels);
        earlier.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), QStringLiteral("--limit"), QString::number(limitSeconds)});
        earlier.waitForFinished(-1);
    }
    return runCases(child ? "before" : "after", limitSeconds);
}
