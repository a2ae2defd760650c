// Joins a live camera that honours keyframe requests over and over with our
// player (libVLC with our RTSP access), loses one RTP packet at a random
// moment of each play's first two seconds, as a proxy that drops one would,
// and records when each keyframe request reached the camera. A join asks
// before its pictures start, and the lost packet may ask once more; a play
// that asked after its pictures started for another reason is printed with
// its timeline, and with --log with the RTSP access's messages and libVLC's
// warnings. The camera's own delay and how unevenly it sends its pictures
// (its jitter) stand beside.
//
//   keyframe_probe [--joins N] [--udp] [--camera-before] [--no-loss] [--log]
//     --joins N        plays (30)
//     --udp            RTP over UDP instead of inside the RTSP connection
//     --camera-before  the camera encoding as it first did (x264 frame
//                      threads, which hold pictures)
//     --no-loss        no packet lost
//     --log            prints, with a play's timeline, the RTSP access's
//                      messages and libVLC's warnings during it
#include "platform/media/FrameSink.h"
#include "platform/media/VLCLibrary.h"
#include "platform/media/VlcCoreBridge.h"
#include "rtsp/ClipRtspServer.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdarg>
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

// libVLC's messages while a play runs, when asked for: ms after the play.
struct LibraryLog {
    std::mutex mutex;
    Clock::time_point start;
    std::vector<std::pair<double, std::string>> lines;
};
LibraryLog g_log;

void onLibraryMessage(void *, int level, const libvlc_log_t *context, const char *format, va_list args)
{
    const char *module = nullptr, *file = nullptr;
    unsigned line = 0;
    libvlc_log_get_context(context, &module, &file, &line);
    const bool ours = file && std::strstr(file, "vlc-plugins/rtsp");
    if (!ours && level < LIBVLC_WARNING)
        return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard lock(g_log.mutex);
    g_log.lines.push_back({msSince(g_log.start, Clock::now()), std::string(module ? module : "?") + ": " + text});
}

struct Timeline {
    std::vector<double> requests;  // ms after the play
    double lostAt = -1;            // when the packet was lost
    double firstPicture = -1;
    std::vector<double> pictures;  // every picture shown
    std::vector<ClipRtspServer::SentKeyframe> keyframes;
    std::vector<double> keyframesSent;  // ms after the play, for each of keyframes
    // How unevenly the camera sent its pictures from the first keyframe on:
    // the spread of each one's send time less its place at the camera's pace.
    double cameraJitter = -1;
};

double sendJitter(const ClipRtspServer &camera, int fromPicture, int fps)
{
    double low = 0, high = 0;
    bool any = false;
    const auto first = camera.pictureSent(fromPicture);
    for (int n = fromPicture; first; ++n) {
        const auto at = camera.pictureSent(n);
        if (!at) {
            if (!camera.pictureSent(n + 1))
                break;  // the last one sent (one held back is passed over)
            continue;
        }
        const double off = msSince(*first, *at) - (n - fromPicture) * 1000.0 / fps;
        low = any ? std::min(low, off) : off;
        high = any ? std::max(high, off) : off;
        any = true;
    }
    return any ? high - low : -1;
}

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
    {
        std::lock_guard lock(g_log.mutex);
        g_log.start = start;
        g_log.lines.clear();
    }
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
    sink.detach(player);
    libvlc_media_player_release(player);
    line.keyframes = camera.sentKeyframes();
    for (const auto &k : line.keyframes) {
        const auto at = camera.pictureSent(k.picture);
        line.keyframesSent.push_back(at ? msSince(start, *at) : -1);
    }
    if (!line.keyframes.empty())
        line.cameraJitter = sendJitter(camera, line.keyframes.front().picture, 25);
    std::lock_guard lock(mutex);
    if (!line.pictures.empty())
        line.firstPicture = line.pictures.front();
    return line;
}

// The requests a play makes for a reason the probe knows: before its
// pictures started (the join's, and one again when the lost packet was in the
// keyframe that answered), and the one for the lost packet.
int unexplainedRequests(const Timeline &line)
{
    int count = 0;
    for (double r : line.requests)
        count += line.firstPicture >= 0 && r > line.firstPicture && !(line.lostAt >= 0 && r >= line.lostAt && r - line.lostAt < 1000);
    return count;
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
    std::printf(" ms; longest gap in the pictures %.0f ms after %.0f ms; the camera's jitter %.0f ms\n", gap, gapAt,
                line.cameraJitter);
    std::lock_guard lock(g_log.mutex);
    for (const auto &[at, text] : g_log.lines)
        std::printf("    %6.0f ms  %s\n", at, text.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    int joins = 30;
    bool tcp = true, before = false, loss = true, log = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--joins") && i + 1 < argc)
            joins = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--udp"))
            tcp = false;
        else if (!std::strcmp(argv[i], "--camera-before"))
            before = true;
        else if (!std::strcmp(argv[i], "--no-loss"))
            loss = false;
        else if (!std::strcmp(argv[i], "--log"))
            log = true;
    }
    QCoreApplication app(argc, argv);
    libvlc_instance_t *library = platform::media::VLCLibrary::sharedInstance();
    if (!library)
        return 1;
    if (log)
        libvlc_log_set(library, onLibraryMessage, nullptr);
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
    std::vector<double> cameraDelays, jitters;
    // The process's first play loads the decoder's libraries and the video
    // output, late enough to upset the clock; a player in a running client
    // has them loaded. That play is not counted.
    playOnce(library, camera, tcp, -1, 3);
    for (int join = 1; join <= joins; ++join) {
        const Timeline line = playOnce(library, camera, tcp, loss ? lossAt(random) : -1, 5);
        if (const auto delay = camera.encodeDelayMs())
            cameraDelays.push_back(*delay);
        if (line.cameraJitter >= 0)
            jitters.push_back(line.cameraJitter);
        if (unexplainedRequests(line) > 0) {
            ++extra;
            print(join, line);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? -1.0 : v[v.size() / 2];
    };
    std::printf("%d of %d joins (%s, camera %s: its own delay %.1f ms, jitter %.0f ms, medians) asked for a keyframe "
                "after the pictures started, not for the lost packet\n",
                extra, joins, tcp ? "TCP" : "UDP", before ? "as it first encoded" : "encoding as a live camera",
                median(cameraDelays), median(jitters));
    return 0;
}
