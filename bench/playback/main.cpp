// Joining live cameras as a viewer feels it: ours (libVLC with our RTSP access)
// beside GStreamer's rtspsrc (latency 0 and 200) and ffmpeg (-fflags nobuffer),
// each against the same servers:
//   - a live camera (GStreamer's RTSP server, a still test picture with a
//     small running clock in four slices a picture, a keyframe every 2 s,
//     joined at a random moment), at 640x480 and 1920x1080;
//   - the same camera honouring keyframe requests (RTCP PLI/FIR);
//   - that camera joined while it sends a keyframe: the session starts with
//     that keyframe, which arrives without its top slice;
//   - a file server (a clip that starts at a keyframe);
//   - libVLC's own RTSP output, which serves RTP over UDP only.
// Per play: first picture, first whole picture (the camera's still picture
// outside the clock and the picture number; on the clip servers, the first not
// grey), the gap from the first picture to the second, when the video moves at
// frame rate, the picture's delay behind the camera in steady play, the
// camera's own delay (the median time a picture spends in its encoder, a part
// of every time after it: about a millisecond for a live camera's encoder), and
// CPU time (from the play, and from the first picture on) and peak memory over
// 10 s. Times count from the play as a user starts it in the running client:
// each player has played a camera once in its process before (the first play
// of a process loads the decoder's libraries, which takes hundreds of
// milliseconds on a busy machine), and ffmpeg's play starts when it starts to
// connect, after its program's start-up. Rounds interleave every (server,
// player) pair in a random order; medians of --rounds (9) each.
//
//   playback_bench [--rounds N] [--live] [--camera-before] [--before-plugins DIR]
//     --live          the live cameras at 640x480 only
//     --camera-before adds each live camera once more, encoding as the
//                     camera first did (x264 frame threads, which hold
//                     pictures): the figures beside it show what of them was
//                     the camera's own delay
//     --before-plugins  adds our player once more with the RTSP access from
//                     DIR (VLC_PLUGIN_PATH), e.g. a build from before a change
//   playback_bench --serve-live 1920 1080    (one live camera, to try by hand)
//
// Every player runs in a process of its own, so that its CPU time and memory
// are its own; all processes share the monotonic clock the times are read on.
#include "platform/media/FrameSink.h"
#include "platform/media/VLCLibrary.h"
#include "platform/media/VlcCoreBridge.h"
#include "rtsp/ClipMaker.h"
#include "rtsp/ClipRtspServer.h"
#include "rtsp/PictureChecks.h"
#include "rtsp/StillPicture.h"

#include <QCoreApplication>
#include <QImage>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using standin::rtsp::ClipRtspServer;

double nowMs()
{
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// --- what a picture looks like --------------------------------------------------

// Large enough that the still picture's text survives sampling, for comparing.
constexpr int thumbWidth = 160, thumbHeight = 120;
// The children hand each picture to the parent as a thumbnail; the parent
// judges it against the camera's picture.

// The white pattern keeps the still picture's text and clock (about an eighth).
bool looksWhite(const QImage &thumb)
{
    return standin::rtsp::whiteShare(thumb, 2) > 0.8;
}

// "pic <ms> <width> <height>", then the thumbnail's RGB32 rows.
void printPicture(double at, const QImage &thumb)
{
    const QImage image = thumb.convertToFormat(QImage::Format_RGB32);
    std::printf("pic %.3f %d %d\n", at, image.width(), image.height());
    for (int row = 0; row < image.height(); ++row)
        std::fwrite(image.constScanLine(row), 4, size_t(image.width()), stdout);
    std::fflush(stdout);
}

QImage fromI420(const uint8_t *y, int yStride, const uint8_t *u, const uint8_t *v, int cStride, int width, int height)
{
    QImage image(thumbWidth, thumbHeight, QImage::Format_RGB32);
    for (int row = 0; row < thumbHeight; ++row)
        for (int col = 0; col < thumbWidth; ++col) {
            const int sx = col * width / thumbWidth, sy = row * height / thumbHeight;
            const int c = (y[sy * yStride + sx] - 16) * 298 + 128;
            const int d = u[sy / 2 * cStride + sx / 2] - 128, e = v[sy / 2 * cStride + sx / 2] - 128;
            auto clamp = [](int x) { return std::clamp(x >> 8, 0, 255); };
            image.setPixel(col, row, qRgb(clamp(c + 409 * e), clamp(c - 100 * d - 208 * e), clamp(c + 516 * d)));
        }
    return image;
}

// --- the players, each in a child process ------------------------------------------
// A child prints "start <ms>", then a picture (printPicture) for every new
// one, then "cpu <s>", "cpufirst <s>" (CPU time until the first picture) and
// "peak <kB>" for the time it played.

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

long peakKb()
{
    long peak = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (!std::strncmp(line, "VmHWM:", 6))
                peak = std::atol(line + 6);
        std::fclose(f);
    }
    return peak;
}

libvlc_media_player_t *newPlayer(libvlc_instance_t *library, const char *url, platform::media::FrameSink &sink)
{
    libvlc_media_player_t *player = libvlc_media_player_new(library);
    // The client's transport rules pick RTP inside the RTSP connection for most users.
    libvlc_media_player_set_rtspTcp(player, 1);
    libvlc_media_player_prefer_software_decoding(player);
    if (!platform::media::VLCLibrary::soundOutputUsable())
        libvlc_media_player_switch_off_audio(player);
    libvlc_media_t *media = libvlc_media_new_location(library, url);
    libvlc_media_player_set_media(player, media);
    libvlc_media_release(media);
    sink.attachTo(player);
    return player;
}

void releasePlayer(libvlc_media_player_t *player, platform::media::FrameSink &sink)
{
    libvlc_media_player_stop(player);
    sink.setFrameListener({});
    sink.detach(player);
    libvlc_media_player_release(player);
}

// A play of the warm-up camera until its first picture: the modules a play
// needs (the RTSP access, the decoder and its libraries, the video output)
// are loaded once a process and stay, so a user's play in the running client
// finds them there.
void warmUpOurs(libvlc_instance_t *library, const char *url)
{
    platform::media::FrameSink sink;
    libvlc_media_player_t *player = newPlayer(library, url, sink);
    libvlc_media_player_play(player);
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (sink.frameCount() == 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    releasePlayer(player, sink);
}

int runOurs(const char *url, int seconds, const char *warmUrl)
{
    int argc = 1;
    char name[] = "ours";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    libvlc_instance_t *library = platform::media::VLCLibrary::sharedInstance();
    if (!library)
        return 1;
    warmUpOurs(library, warmUrl);
    platform::media::FrameSink sink;
    libvlc_media_player_t *player = newPlayer(library, url, sink);
    // Woken by each new picture, as GStreamer's child is by its handoffs,
    // rather than polling: the wake-ups would count as the player's CPU time.
    std::mutex pictureMutex;
    std::condition_variable pictureShown;
    sink.setFrameListener([&] {
        std::lock_guard lock(pictureMutex);
        pictureShown.notify_one();
    });
    const double cpu0 = processCpuSeconds();
    const double start = nowMs();
    std::printf("start %.3f\n", start);
    libvlc_media_player_play(player);
    int seen = 0;
    double cpuFirst = -1;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        {
            std::unique_lock lock(pictureMutex);
            pictureShown.wait_until(lock, end, [&] { return sink.frameCount() > seen; });
        }
        const int count = sink.frameCount();
        if (count > seen) {
            if (seen == 0)
                cpuFirst = processCpuSeconds() - cpu0;
            seen = count;
            const QImage thumb = sink.lastFrameFitted(QSize(thumbWidth, thumbHeight));
            const double at = std::chrono::duration<double, std::milli>(sink.lastFrameTime()->time_since_epoch()).count();
            printPicture(at, thumb);
        }
    }
    std::printf("cpu %.3f\ncpufirst %.3f\npeak %ld\n", processCpuSeconds() - cpu0, cpuFirst, peakKb());
    std::fflush(stdout);
    releasePlayer(player, sink);
    return 0;
}

double gstCpuFirst = -1;

GstElement *gstPipeline(const char *url, int latency, bool udp)
{
    const std::string line = std::string("rtspsrc location=") + url + " latency=" + std::to_string(latency)
                             + " protocols=" + (udp ? "udp" : "tcp")
                             + " ! rtph264depay ! avdec_h264 ! video/x-raw,format=I420 ! "
                               "fakesink name=sink sync=true signal-handoffs=true";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(line.c_str(), &error);
    g_clear_error(&error);
    return pipeline;
}

// As warmUpOurs(), for GStreamer's elements.
void warmUpGStreamer(const char *url, int latency)
{
    GstElement *pipeline = gstPipeline(url, latency, false);
    if (!pipeline)
        return;
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    std::atomic<bool> shown{false};
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement *, GstBuffer *, GstPad *, gpointer shown) {
                         static_cast<std::atomic<bool> *>(shown)->store(true);
                     }), &shown);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!shown && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
}

void onGstPicture(GstElement *, GstBuffer *buffer, GstPad *pad, gpointer)
{
    const double at = nowMs();
    if (gstCpuFirst < 0)
        gstCpuFirst = processCpuSeconds();
    GstCaps *caps = gst_pad_get_current_caps(pad);
    int width = 0, height = 0;
    if (caps) {
        const GstStructure *s = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
        gst_caps_unref(caps);
    }
    GstMapInfo map;
    if (width <= 0 || height <= 0 || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    // avdec_h264's I420 layout: rows padded to 4 bytes.
    const int yStride = (width + 3) & ~3, cStride = ((width + 1) / 2 + 3) & ~3;
    const uint8_t *y = map.data, *u = y + yStride * ((height + 1) & ~1), *v = u + cStride * ((height + 1) / 2);
    const QImage thumb = fromI420(y, yStride, u, v, cStride, width, height);
    gst_buffer_unmap(buffer, &map);
    printPicture(at, thumb);
}

int runGStreamer(const char *url, int seconds, int latency, bool udp, const char *warmUrl)
{
    gst_init(nullptr, nullptr);
    warmUpGStreamer(warmUrl, latency);
    GstElement *pipeline = gstPipeline(url, latency, udp);
    if (!pipeline)
        return 1;
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_signal_connect(sink, "handoff", G_CALLBACK(onGstPicture), nullptr);
    const double cpu0 = processCpuSeconds();
    const double start = nowMs();
    std::printf("start %.3f\n", start);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::this_thread::sleep_for(std::chrono::milliseconds(seconds * 1000));
    std::printf("cpu %.3f\ncpufirst %.3f\npeak %ld\n", processCpuSeconds() - cpu0,
                gstCpuFirst < 0 ? -1 : gstCpuFirst - cpu0, peakKb());
    std::fflush(stdout);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return 0;
}

// --- the parent --------------------------------------------------------------------

struct Picture {
    double at;
    bool whole, white;
};

struct Play {
    double start = 0;
    std::vector<Picture> pictures;
    double cpu = -1;
    double cpuFirst = -1;  // until the first picture
    long peak = -1;
};

// Whole: the camera's still picture where there is one (or its white picture,
// which it shows from the 4th second on every other second: a first picture
// that late is no broken one), else not concealment grey.
bool judgeWhole(const QImage &thumb, const QImage &still)
{
    if (still.isNull())
        return !standin::rtsp::looksGrey(thumb, 2);
    return standin::rtsp::showsStillPicture(thumb, still) || looksWhite(thumb);
}

double cpuOfProcess(pid_t pid)
{
    double cpu = -1;
    if (FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
        char text[1024] = {};
        const size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = 0;
        // the fields after the command's name in parentheses; utime and stime are the 12th and 13th
        if (const char *p = std::strrchr(text, ')')) {
            unsigned long utime = 0, stime = 0;
            if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) == 2)
                cpu = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
        }
    }
    return cpu;
}

// Runs a command, handing its output lines to `line` as they come; its CPU
// time and peak memory from the kernel when `own` (ffmpeg, which reports none).
Play runAndRead(const std::vector<std::string> &args, bool ffmpegFrames, int seconds, const QImage &still,
                const std::string &pluginDir = {})
{
    Play play;
    int out[2], log[2] = {-1, -1};
    if (pipe(out) != 0)
        return play;
    if (ffmpegFrames && pipe(log) != 0) {
        close(out[0]);
        close(out[1]);
        return play;
    }
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (ffmpegFrames)
        posix_spawn_file_actions_adddup2(&actions, log[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        if (pluginDir.empty() || std::strncmp(*e, "VLC_PLUGIN_PATH=", 16))
            env.push_back(*e);
    if (!pluginDir.empty())
        env.push_back("VLC_PLUGIN_PATH=" + pluginDir);
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    const double launched = nowMs();
    const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (ffmpegFrames)
        close(log[1]);
    if (!spawned) {
        close(out[0]);
        if (ffmpegFrames)
            close(log[0]);
        return play;
    }
    if (ffmpegFrames) {
        // Thumbnails in RGB on the pipe; each one's arrival is its picture.
        // Its play starts when it starts to connect, as the other players'
        // do at their play call: what comes before is the start-up of the
        // program and its libraries, which a player in a running program
        // has behind it.
        std::atomic<double> connecting{-1};
        std::thread logReader([&connecting, fd = log[0]] {
            FILE *f = fdopen(fd, "r");
            char text[1024];
            while (f && std::fgets(text, sizeof text, f))
                if (connecting < 0 && std::strstr(text, "Starting connection attempt"))
                    connecting = nowMs();
            if (f)
                std::fclose(f);
        });
        std::vector<uint8_t> frame(thumbWidth * thumbHeight * 3);
        size_t have = 0;
        long peak = 0;
        for (;;) {
            const ssize_t n = read(out[0], frame.data() + have, frame.size() - have);
            if (n <= 0)
                break;
            have += size_t(n);
            if (have < frame.size())
                continue;
            have = 0;
            QImage thumb(frame.data(), thumbWidth, thumbHeight, thumbWidth * 3, QImage::Format_RGB888);
            if (play.pictures.empty())
                play.cpuFirst = cpuOfProcess(pid);
            play.pictures.push_back({nowMs(), judgeWhole(thumb, still), looksWhite(thumb)});
            if (FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, f))
                    if (!std::strncmp(line, "VmHWM:", 6))
                        peak = std::max(peak, std::atol(line + 6));
                std::fclose(f);
            }
            if (nowMs() - (connecting >= 0 ? connecting.load() : launched) > seconds * 1000.0)
                kill(pid, SIGINT);
        }
        rusage usage{};
        int status = 0;
        wait4(pid, &status, 0, &usage);
        logReader.join();
        play.start = connecting >= 0 ? connecting.load() : launched;
        play.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
                   + usage.ru_stime.tv_usec / 1e6;
        play.peak = peak;
        close(out[0]);
        return play;
    }
    FILE *in = fdopen(out[0], "r");
    char line[256];
    while (in && std::fgets(line, sizeof line, in)) {
        double t;
        int width, height;
        if (std::sscanf(line, "start %lf", &t) == 1)
            play.start = t;
        else if (std::sscanf(line, "pic %lf %d %d", &t, &width, &height) == 3) {
            if (width <= 0 || height <= 0 || width > thumbWidth || height > thumbHeight)
                break;
            QImage thumb(width, height, QImage::Format_RGB32);
            for (int row = 0; row < height; ++row)
                if (std::fread(thumb.scanLine(row), 4, size_t(width), in) != size_t(width))
                    break;
            play.pictures.push_back({t, judgeWhole(thumb, still), looksWhite(thumb)});
        } else if (std::sscanf(line, "cpufirst %lf", &t) == 1)
            play.cpuFirst = t;
        else if (std::sscanf(line, "cpu %lf", &t) == 1)
            play.cpu = t;
        else
            std::sscanf(line, "peak %ld", &play.peak);
    }
    if (in)
        std::fclose(in);
    waitpid(pid, nullptr, 0);
    return play;
}

struct Server {
    std::string name;
    std::string url;
    ClipRtspServer *live = nullptr;  // for pattern changes and the keyframe time
    bool udpOnly = false;
    int seconds = 4;
    bool costs = false;              // CPU and memory reported
    QImage still;                    // the camera's still picture, if it shows one
};

struct Peer {
    std::string name;
    std::vector<std::string> (*command)(const std::string &self, const Server &server, const std::string &warmUrl);
    std::string pluginDir;           // ours with the RTSP access from there
};

std::vector<std::string> oursCommand(const std::string &self, const Server &s, const std::string &warmUrl)
{
    return {self, "--child", "ours", s.url, std::to_string(s.seconds), warmUrl};
}
std::vector<std::string> gst0Command(const std::string &self, const Server &s, const std::string &warmUrl)
{
    return {self, "--child", s.udpOnly ? "gst0-udp" : "gst0", s.url, std::to_string(s.seconds), warmUrl};
}
std::vector<std::string> gst200Command(const std::string &self, const Server &s, const std::string &warmUrl)
{
    return {self, "--child", s.udpOnly ? "gst200-udp" : "gst200", s.url, std::to_string(s.seconds), warmUrl};
}
std::vector<std::string> ffmpegCommand(const std::string &, const Server &s, const std::string &)
{
    // Without "-flags low_delay": with it ffmpeg never decodes the top slice
    // of a picture in several slices, and shows it green. Its log tells when
    // it starts to connect (ffmpegPlays).
    return {"ffmpeg", "-hide_banner", "-loglevel", "verbose", "-rtsp_transport", s.udpOnly ? "udp" : "tcp",
            "-fflags", "nobuffer", "-probesize", "32", "-analyzeduration", "0",
            "-i", s.url, "-map", "0:v:0", "-vf", "scale=" + std::to_string(thumbWidth) + ":" + std::to_string(thumbHeight), "-pix_fmt", "rgb24", "-f", "rawvideo", "-"};
}

struct Figures {
    std::vector<double> first, clean, cleanAfterKeyframe, secondGap, moving, delay, cameraDelay, cpu, cpuAfterFirst,
        peakMb;
    int plays = 0, brokenFirst = 0;  // plays whose first picture was not whole
};

// Flips the live picture to white and back while a play runs: the delay is
// how long after the change each player first shows the white picture.
std::vector<double> flipPicture(ClipRtspServer *live, int seconds)
{
    std::vector<double> times;
    if (!live || seconds < 8)
        return times;
    const double start = nowMs();
    for (int at = 4; at + 1 < seconds; at += 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, int(start + at * 1000 - nowMs()))));
        times.push_back(nowMs());
        live->setPattern(QStringLiteral("white"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        live->setPattern(QStringLiteral("smpte"));  // the still picture again
    }
    return times;
}

void record(Figures &f, const Play &play, const std::vector<double> &flips, std::optional<double> keyframeAt,
            std::optional<double> cameraDelay)
{
    if (cameraDelay)
        f.cameraDelay.push_back(*cameraDelay);
    if (play.pictures.empty())
        return;
    ++f.plays;
    f.brokenFirst += !play.pictures.front().whole;
    f.first.push_back(play.pictures.front().at - play.start);
    if (play.pictures.size() > 1)
        f.secondGap.push_back(play.pictures[1].at - play.pictures[0].at);
    for (const auto &p : play.pictures)
        if (p.whole) {
            f.clean.push_back(p.at - play.start);
            if (keyframeAt)
                f.cleanAfterKeyframe.push_back(p.at - *keyframeAt);
            break;
        }
    // Moving: the first of ten clean pictures in a row, each within two frame times.
    for (size_t i = 0; i + 10 <= play.pictures.size(); ++i) {
        bool steady = true;
        for (size_t j = i; j < i + 10 && steady; ++j)
            steady = play.pictures[j].whole && (j == i || play.pictures[j].at - play.pictures[j - 1].at < 80);
        if (steady) {
            f.moving.push_back(play.pictures[i].at - play.start);
            break;
        }
    }
    std::vector<double> delays;
    for (double flip : flips)
        for (const auto &p : play.pictures)
            if (p.at > flip && p.white) {
                delays.push_back(p.at - flip);
                break;
            }
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        f.delay.push_back(delays[delays.size() / 2]);
    }
    if (play.cpu >= 0)
        f.cpu.push_back(play.cpu);
    if (play.cpu >= 0 && play.cpuFirst >= 0)
        f.cpuAfterFirst.push_back(play.cpu - play.cpuFirst);
    if (play.peak > 0)
        f.peakMb.push_back(play.peak / 1024.0);
}

std::string median(std::vector<double> v, const char *format = "%.0f")
{
    if (v.empty())
        return "-";
    std::sort(v.begin(), v.end());
    char text[32];
    std::snprintf(text, sizeof text, format, v[v.size() / 2]);
    return text;
}

uint16_t freePort()
{
    // libVLC's RTSP output takes no port 0: a port the system just gave out.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr *>(&addr), len);
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

int serveWithLibVlc(const char *clip, const char *port)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // ends with the bench, however that ends
    // libVLC's stream output: RTP over UDP only, announced over RTSP, the clip
    // looping like a camera that never stops.
    const char *args[] = {"--no-video-title-show", "--quiet", "--input-repeat=65535"};
    libvlc_instance_t *vlc = libvlc_new(3, args);
    if (!vlc)
        return 1;
    libvlc_media_t *media = libvlc_media_new_path(vlc, clip);
    const std::string sout = std::string(":sout=#rtp{sdp=rtsp://127.0.0.1:") + port + "/clip}";
    libvlc_media_add_option(media, sout.c_str());
    libvlc_media_add_option(media, ":sout-keep");
    libvlc_media_player_t *player = libvlc_media_player_new_from_media(media);
    libvlc_media_player_play(player);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    int sig;
    sigwait(&stop, &sig);
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    libvlc_media_release(media);
    libvlc_release(vlc);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 9;
    bool liveOnly = false;
    bool cameraBefore = false;
    std::string beforePlugins;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--live"))
            liveOnly = true;
        else if (!std::strcmp(argv[i], "--camera-before"))
            cameraBefore = true;
        else if (!std::strcmp(argv[i], "--before-plugins") && i + 1 < argc)
            beforePlugins = argv[++i];
        else if (!std::strcmp(argv[i], "--child") && i + 4 < argc) {
            const std::string kind = argv[i + 1];
            const int seconds = std::atoi(argv[i + 3]);
            if (kind == "ours")
                return runOurs(argv[i + 2], seconds, argv[i + 4]);
            const bool udp = kind.find("-udp") != std::string::npos;
            return runGStreamer(argv[i + 2], seconds, kind.rfind("gst200", 0) == 0 ? 200 : 0, udp, argv[i + 4]);
        } else if (!std::strcmp(argv[i], "--serve-vlc") && i + 2 < argc) {
            return serveWithLibVlc(argv[i + 1], argv[i + 2]);
        } else if (!std::strcmp(argv[i], "--serve-live") && i + 2 < argc) {
            // One live camera for trying a player by hand, until interrupted.
            QCoreApplication app(argc, argv);
            ClipRtspServer live;
            ClipRtspServer::Live camera;
            camera.width = std::atoi(argv[i + 1]);
            camera.height = std::atoi(argv[i + 2]);
            camera.keyframeAfterMs = -1;
            camera.still = true;
            camera.slices = 4;
            if (!live.startLive(0, camera))
                return 1;
            std::printf("%s\n", qPrintable(live.url()));
            std::fflush(stdout);
            pause();
            return 0;
        }
    }
    QCoreApplication app(argc, argv);
    const std::string self = argv[0];
    std::string warmUrl;

    // The servers, all on ports the system chose.
    ClipRtspServer live480, live1080, livePli, liveCut, file, warm;
    ClipRtspServer::Live camera;
    camera.keyframeAfterMs = -1;
    camera.honoursKeyframeRequests = false;
    camera.still = true;
    camera.slices = 4;
    ClipRtspServer::Live hd = camera;
    hd.width = 1920;
    hd.height = 1080;
    ClipRtspServer::Live honours = camera;
    honours.honoursKeyframeRequests = true;
    ClipRtspServer::Live cut = honours;
    cut.firstKeyframe = ClipRtspServer::Live::FirstKeyframe::WithoutFirstSlice;
    cut.keyframeAfterMs = 0;  // the session's first picture is that keyframe
    // Every player plays this camera once in its process before it is
    // measured (warmUpOurs()).
    ClipRtspServer::Live warmUp = honours;
    warmUp.keyframeAfterMs = 0;
    QString error;
    const QString clip = standin::rtsp::makeClip({30, false}, standin::rtsp::clipCacheDir(), &error);
    if (clip.isEmpty() || !live480.startLive(0, camera, &error) || (!liveOnly && !live1080.startLive(0, hd, &error))
        || !livePli.startLive(0, honours, &error) || !liveCut.startLive(0, cut, &error)
        || !warm.startLive(0, warmUp, &error)
        || (!liveOnly && !file.start(0, clip, &error))) {
        std::fprintf(stderr, "servers: %s\n", qPrintable(error));
        return 1;
    }
    warmUrl = warm.url().toStdString();
    const QImage still480 = standin::rtsp::stillPicture(640, 480), still1080 = standin::rtsp::stillPicture(1920, 1080);
    const std::string vlcPort = std::to_string(freePort());
    pid_t vlcServer = -1;
    if (!liveOnly) {
        int out[2];
        if (pipe(out) != 0)
            return 1;
        const std::string clipPath = clip.toStdString();
        std::vector<char *> args{argv[0], const_cast<char *>("--serve-vlc"), const_cast<char *>(clipPath.c_str()),
                                 const_cast<char *>(vlcPort.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn(&vlcServer, argv[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char line[64] = {};
        if (read(out[0], line, sizeof line - 1) <= 0)
            vlcServer = -1;
        close(out[0]);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the clip under way
    }

    std::vector<Server> servers{
        {"live 640x480", live480.url().toStdString(), &live480, false, 10, true, still480},
        {"live 640x480, honours PLI", livePli.url().toStdString(), &livePli, false, 4, false, still480},
        {"live, joined inside a keyframe", liveCut.url().toStdString(), &liveCut, false, 4, false, still480},
    };
    if (!liveOnly) {
        servers.insert(servers.begin() + 1,
                       {"live 1920x1080", live1080.url().toStdString(), &live1080, false, 10, true, still1080});
        servers.push_back({"file (starts at a keyframe)", file.url().toStdString(), nullptr, false, 4, false, {}});
    }
    // Each live camera once more as it first encoded, in the row after it.
    std::deque<ClipRtspServer> camerasBefore;  // stay in place as they grow
    if (cameraBefore) {
        const std::vector<std::pair<const ClipRtspServer *, ClipRtspServer::Live>> liveCameras{
            {&live480, camera}, {&live1080, hd}, {&livePli, honours}, {&liveCut, cut}};
        for (size_t i = servers.size(); i-- > 0;)
            for (const auto &[server, live] : liveCameras) {
                if (servers[i].live != server)
                    continue;
                ClipRtspServer::Live first = live;
                first.frameThreads = true;
                if (!camerasBefore.emplace_back().startLive(0, first, &error)) {
                    std::fprintf(stderr, "servers: %s\n", qPrintable(error));
                    return 1;
                }
                Server twin = servers[i];
                twin.name += ", camera before";
                twin.url = camerasBefore.back().url().toStdString();
                twin.live = &camerasBefore.back();
                servers.insert(servers.begin() + long(i) + 1, twin);
            }
    }
    if (vlcServer > 0)
        servers.push_back({"libVLC RTSP output (UDP only)", "rtsp://127.0.0.1:" + vlcPort + "/clip", nullptr, true, 4,
                           false, {}});
    std::vector<Peer> peers{{"ours", oursCommand, {}},
                            {"GStreamer rtspsrc latency=0", gst0Command, {}},
                            {"GStreamer rtspsrc latency=200", gst200Command, {}},
                            {"ffmpeg -fflags nobuffer", ffmpegCommand, {}}};
    if (!beforePlugins.empty())
        peers.insert(peers.begin() + 1, {"ours, access from before", oursCommand, beforePlugins});

    std::map<std::pair<size_t, size_t>, Figures> figures;
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t s = 0; s < servers.size(); ++s)
        for (size_t p = 0; p < peers.size(); ++p)
            pairs.push_back({s, p});
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(pairs.begin(), pairs.end(), random);
        for (const auto &pair : pairs) {
            // Plain names: clang 14 cannot capture a structured binding in a lambda.
            const auto s = pair.first;
            const auto p = pair.second;
            const Server &server = servers[s];
            const bool ffmpeg = peers[p].command == ffmpegCommand;
            Play play;
            std::thread player([&] {
                play = runAndRead(peers[p].command(self, server, warmUrl), ffmpeg, server.seconds, server.still, peers[p].pluginDir);
            });
            const std::vector<double> flips = flipPicture(server.live, server.seconds);
            player.join();
            std::optional<double> keyframe;
            if (server.live)
                if (auto k = server.live->lastFirstKeyframe())
                    keyframe = std::chrono::duration<double, std::milli>(k->time_since_epoch()).count();
            if (keyframe && *keyframe < play.start)
                keyframe.reset();
            record(figures[{s, p}], play, flips, keyframe,
                   server.live ? server.live->encodeDelayMs() : std::nullopt);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }

    std::printf("medians of %d rounds, in ms after play unless told (each player's second play in its process;\n"
                "ffmpeg's from its connecting); whole-kf: after the camera's first keyframe; 1st>2nd: from the first\n"
                "picture to the second; broken 1st: plays whose first picture was not whole; camera: the camera's own\n"
                "delay, the time a picture spends in its encoder, part of every time after it; CPU s (from the play,\n"
                "and from the first picture on) and peak MB over the play\n\n",
                rounds);
    std::printf("%-46s %-30s %6s %6s %8s %7s %10s %6s %6s %6s %6s %8s %7s\n", "server", "player", "first", "whole",
                "whole-kf", "1st>2nd", "broken 1st", "moving", "delay", "camera", "CPU s", "CPU>1st", "peak MB");
    for (size_t s = 0; s < servers.size(); ++s)
        for (size_t p = 0; p < peers.size(); ++p) {
            const Figures &f = figures[{s, p}];
            const std::string broken = std::to_string(f.brokenFirst) + " of " + std::to_string(f.plays);
            std::printf("%-46s %-30s %6s %6s %8s %7s %10s %6s %6s %6s %6s %8s %7s\n", servers[s].name.c_str(),
                        peers[p].name.c_str(), median(f.first).c_str(), median(f.clean).c_str(),
                        median(f.cleanAfterKeyframe).c_str(), median(f.secondGap).c_str(), broken.c_str(),
                        median(f.moving).c_str(), median(f.delay).c_str(), median(f.cameraDelay, "%.1f").c_str(),
                        servers[s].costs ? median(f.cpu, "%.2f").c_str() : "-",
                        servers[s].costs ? median(f.cpuAfterFirst, "%.2f").c_str() : "-",
                        servers[s].costs ? median(f.peakMb, "%.0f").c_str() : "-");
        }
    if (vlcServer > 0) {
        kill(vlcServer, SIGTERM);
        waitpid(vlcServer, nullptr, 0);
    }
    return 0;
}
