// Joins a live camera that honours keyframe requests over and over with our
// player (libVLC with our RTSP access), loses one RTP packet at a random
// moment of each play's first two seconds, as a proxy that drops one would,
// and records when each keyframe request reached the camera. A join asks
// once, and a packet lost once the pictures started asks once more; a play
// with a request beyond those is printed with its whole timeline.
//
//   keyframe_probe [--joins N] [--udp] [--camera-before] [--no-loss]
//     --joins N        plays (30)
//     --udp            RTP over UDP instead of inside the RTSP connection
//     --camera-before  the camera encoding as it first did (x264 frame
//                      threads, which hold pictures)
//     --no-loss        no packet lost
#include "platform/media/FrameSink.h"
#include "platform/media/VLCLibrary.h"
#include "platform/media/VlcCoreBridge.h"
#include "rtsp/ClipRtspServer.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using standin::rtsp::ClipRtspServer;

double msSince(Clock::time_point start, Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t - start).count();
}

struct Timeline {
    std::vector<double> requests;  // ms after the play
    double lostAt = -1;            // when the packet was lost
    double firstPicture = -1;
    std::vector<double> pictures;  // every picture shown
    std::vector<ClipRtspServer::SentKeyframe> keyframes;
    std::vector<double> keyframesSent;  // ms after the play, for each of keyframes
};

Timeline playOnce(libvlc_instance_t *library, ClipRtspServer &camera, bool tcp, double lossAtMs, int seconds)
{
    Timeline line;
    platform::media::FrameSink sink;
    libvlc_media_player_t *player = libvlc_media_player_new(library);
    libvlc_media_player_set_rtspTcp(player, tcp ? 1 : 0);
    libvlc_media_player_prefer_software_decoding(player);
    libvlc_media_player_switch_off_audio(player);
    libvlc_media_t *media = libvlc_media_new_location(library, camera.url().toUtf8().constData());
    libvlc_media_player_set_media(player, media);
    libvlc_media_release(media);
    sink.attachTo(player);
    std::mutex mutex;
    const Clock::time_point start = Clock::now();
    sink.setFrameListener([&] {
        std::lock_guard lock(mutex);
        line.pictures.push_back(msSince(start, Clock::now()));
    });
    const int before = camera.keyframeRequests();
    libvlc_media_player_play(player);
    int seen = before;
    bool lost = lossAtMs < 0;
    while (Clock::now() < start + std::chrono::seconds(seconds)) {
        const double now = msSince(start, Clock::now());
        if (!lost && now >= lossAtMs) {
            camera.loseNextPacket();
            line.lostAt = now;
            lost = true;
        }
        for (const int count = camera.keyframeRequests(); seen < count; ++seen)
            line.requests.push_back(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    libvlc_media_player_stop(player);
    sink.setFrameListener({});
    sink.detach();
    libvlc_media_player_release(player);
    line.keyframes = camera.sentKeyframes();
    for (const auto &k : line.keyframes) {
        const auto at = camera.pictureSent(k.picture);
        line.keyframesSent.push_back(at ? msSince(start, *at) : -1);
    }
    std::lock_guard lock(mutex);
    if (!line.pictures.empty())
        line.firstPicture = line.pictures.front();
    return line;
}

// The requests a play is expected to make: one for the join, and one for
// the lost packet when the pictures had started by then.
int expectedRequests(const Timeline &line)
{
    const bool lossAfterStart = line.lostAt >= 0 && line.firstPicture >= 0 && line.lostAt > line.firstPicture;
    return 1 + (lossAfterStart ? 1 : 0);
}

void print(int join, const Timeline &line)
{
    std::printf("join %d: first picture %.0f ms, packet lost at %.0f ms; requests at", join, line.firstPicture,
                line.lostAt);
    for (double r : line.requests)
        std::printf(" %.0f", r);
    std::printf(" ms; keyframes sent at");
    for (size_t i = 0; i < line.keyframes.size(); ++i)
        std::printf(" %.0f%s", line.keyframesSent[i], line.keyframes[i].requested ? "(asked)" : "");
    double gap = 0, gapAt = 0;
    for (size_t i = 1; i < line.pictures.size(); ++i)
        if (line.pictures[i] - line.pictures[i - 1] > gap) {
            gap = line.pictures[i] - line.pictures[i - 1];
            gapAt = line.pictures[i - 1];
        }
    std::printf(" ms; longest gap in the pictures %.0f ms after %.0f ms\n", gap, gapAt);
}

} // namespace

int main(int argc, char **argv)
{
    int joins = 30;
    bool tcp = true, before = false, loss = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--joins") && i + 1 < argc)
            joins = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--udp"))
            tcp = false;
        else if (!std::strcmp(argv[i], "--camera-before"))
            before = true;
        else if (!std::strcmp(argv[i], "--no-loss"))
            loss = false;
    }
    QCoreApplication app(argc, argv);
    libvlc_instance_t *library = platform::media::VLCLibrary::sharedInstance();
    if (!library)
        return 1;
    // The playback bench's camera that honours requests: a still picture in
    // four slices, joined at a random moment of its 2 s keyframe interval.
    ClipRtspServer::Live live;
    live.keyframeAfterMs = -1;
    live.still = true;
    live.slices = 4;
    live.frameThreads = before;
    ClipRtspServer camera;
    QString error;
    if (!camera.startLive(0, live, &error)) {
        std::fprintf(stderr, "camera: %s\n", qPrintable(error));
        return 1;
    }
    std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<double> lossAt(0, 2000);
    int extra = 0;
    std::vector<double> cameraDelays;
    for (int join = 1; join <= joins; ++join) {
        const Timeline line = playOnce(library, camera, tcp, loss ? lossAt(random) : -1, 5);
        const int beyond = int(line.requests.size()) - expectedRequests(line);
        if (const auto delay = camera.encodeDelayMs())
            cameraDelays.push_back(*delay);
        if (beyond > 0) {
            ++extra;
            print(join, line);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::sort(cameraDelays.begin(), cameraDelays.end());
    std::printf("%d of %d joins (%s, camera %s, its own delay %.1f ms) made a request beyond the join's and the lost "
                "packet's\n",
                extra, joins, tcp ? "TCP" : "UDP", before ? "as it first encoded" : "encoding as a live camera",
                cameraDelays.empty() ? -1.0 : cameraDelays[cameraDelays.size() / 2]);
    return 0;
}
