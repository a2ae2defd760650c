// Play-to-first-picture on loopback, ours (libVLC with our RTSP access) beside
// ffmpeg and GStreamer's rtspsrc on the same stream from the same server, over
// TCP and UDP; then CPU time and peak memory of each while playing 10 s.
//
//   playback_bench [--runs N]
//
// The server (kelvora-rtsp-serve: GStreamer's RTSP server, 640x480 25 fps
// H.264 baseline starting at a keyframe, with AAC) runs in its own process.
#include "platform/media/FrameSink.h"
#include "platform/media/VLCLibrary.h"
#include "platform/media/VlcCoreBridge.h"

#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using platform::media::FrameSink;

const int kPort = 18654;
const char *kUrl = "rtsp://127.0.0.1:18654/clip";

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// --- ours ----------------------------------------------------------------------

std::optional<double> oursFirstPicture(bool tcp, int playSeconds = 0)
{
    libvlc_instance_t *library = platform::media::VLCLibrary::sharedInstance();
    if (!library)
        return std::nullopt;
    libvlc_media_player_t *player = libvlc_media_player_new(library);
    libvlc_media_player_set_rtspTcp(player, tcp ? 1 : 0);
    libvlc_media_t *media = libvlc_media_new_location(library, kUrl);
    libvlc_media_player_set_media(player, media);
    libvlc_media_release(media);
    FrameSink sink;
    sink.attachTo(player);
    const auto start = Clock::now();
    libvlc_media_player_play(player);
    std::optional<double> result;
    while (Clock::now() - start < std::chrono::seconds(5)) {
        if (auto first = sink.firstFrameTime()) {
            result = msSince(start, *first);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (playSeconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(playSeconds));
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    return result;
}

// --- GStreamer ------------------------------------------------------------------

struct GstRun {
    std::optional<Clock::time_point> first;
    GMutex lock;
};

void onHandoff(GstElement *, GstBuffer *, GstPad *, gpointer data)
{
    auto *run = static_cast<GstRun *>(data);
    g_mutex_lock(&run->lock);
    if (!run->first)
        run->first = Clock::now();
    g_mutex_unlock(&run->lock);
}

std::optional<double> gstFirstPicture(bool tcp, int playSeconds = 0)
{
    const std::string line = std::string("rtspsrc location=") + kUrl + " latency=200 protocols="
                             + (tcp ? "tcp" : "udp")
                             + " ! rtph264depay ! h264parse ! avdec_h264 ! fakesink name=sink sync=false signal-handoffs=true";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(line.c_str(), &error);
    if (!pipeline) {
        std::fprintf(stderr, "GStreamer: %s\n", error ? error->message : "no pipeline");
        g_clear_error(&error);
        return std::nullopt;
    }
    GstRun run;
    g_mutex_init(&run.lock);
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_signal_connect(sink, "handoff", G_CALLBACK(onHandoff), &run);
    const auto start = Clock::now();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::optional<double> result;
    while (Clock::now() - start < std::chrono::seconds(5)) {
        g_mutex_lock(&run.lock);
        const auto first = run.first;
        g_mutex_unlock(&run.lock);
        if (first) {
            result = msSince(start, *first);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (playSeconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(playSeconds));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    g_mutex_clear(&run.lock);
    return result;
}

// --- child processes --------------------------------------------------------------

struct ChildResult {
    double wallMs = 0;
    double cpuSeconds = 0;
    long peakKb = 0;
    int status = -1;
};

ChildResult runChild(const std::vector<std::string> &args, bool quiet = true)
{
    std::vector<char *> argv;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    ChildResult result;
    pid_t pid;
    const auto start = Clock::now();
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return result;
    }
    // The peak is read from /proc while the child runs: a spawned child's
    // ru_maxrss starts from its parent's.
    int status = 0;
    rusage usage{};
    const std::string statusPath = "/proc/" + std::to_string(pid) + "/status";
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (FILE *f = std::fopen(statusPath.c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof(line), f))
                if (!std::strncmp(line, "VmHWM:", 6))
                    result.peakKb = std::max(result.peakKb, std::atol(line + 6));
            std::fclose(f);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.wallMs = msSince(start, Clock::now());
    result.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
                        + usage.ru_stime.tv_usec / 1e6;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

std::vector<std::string> ffmpegArgs(bool tcp, bool lowDelay, const char *frames, const char *seconds = nullptr)
{
    std::vector<std::string> args{"ffmpeg", "-hide_banner", "-loglevel", "error", "-rtsp_transport", tcp ? "tcp" : "udp"};
    if (lowDelay)
        args.insert(args.end(), {"-fflags", "nobuffer", "-flags", "low_delay", "-probesize", "32", "-analyzeduration", "0"});
    args.insert(args.end(), {"-i", kUrl, "-map", "0:v:0"});
    if (frames)
        args.insert(args.end(), {"-frames:v", frames});
    if (seconds)
        args.insert(args.end(), {"-t", seconds});
    args.insert(args.end(), {"-f", "null", "-"});
    return args;
}

// --- figures -------------------------------------------------------------------------

struct Figure {
    std::string name;
    std::vector<double> samples;
    double median() const
    {
        if (samples.empty())
            return 0;
        auto s = samples;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
    double min() const { return samples.empty() ? 0 : *std::min_element(samples.begin(), samples.end()); }
};

template <typename F>
Figure measure(const std::string &name, int runs, F run)
{
    Figure figure{name, {}};
    for (int i = 0; i < runs; ++i) {
        if (auto ms = run())
            figure.samples.push_back(*ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return figure;
}

pid_t startServer()
{
    const std::string port = std::to_string(kPort);
    std::vector<char *> argv{const_cast<char *>(KELVORA_RTSP_SERVE), const_cast<char *>("--port"),
                             const_cast<char *>(port.c_str()), const_cast<char *>("--seconds"),
                             const_cast<char *>("30"), nullptr};
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // The server prints its address once it listens (after making the clip).
    char line[256] = {};
    FILE *in = fdopen(out[0], "r");
    if (pid > 0 && !std::fgets(line, sizeof(line), in)) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    std::fclose(in);
    return pid;
}

int childMode(const char *mode)
{
    // One player for 10 s in a process of its own, so that its rusage is its own.
    const bool tcp = std::strstr(mode, "tcp") != nullptr;
    if (!std::strncmp(mode, "ours", 4))
        return oursFirstPicture(tcp, 10) ? 0 : 1;
    gst_init(nullptr, nullptr);
    return gstFirstPicture(tcp, 10) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--child") && i + 1 < argc)
            return childMode(argv[++i]);
    }
    gst_init(&argc, &argv);

    const pid_t server = startServer();
    if (server <= 0) {
        std::fprintf(stderr, "the RTSP server did not start\n");
        return 1;
    }
    std::printf("stream: %s (640x480, 25 fps, H.264 baseline + AAC), %d runs each, median (min) in ms\n\n", kUrl, runs);

    // The first play loads the decoders; it is not counted.
    oursFirstPicture(true);
    gstFirstPicture(true);

    std::vector<Figure> figures;
    for (bool tcp : {true, false}) {
        const std::string t = tcp ? "TCP" : "UDP";
        figures.push_back(measure("ours (libVLC + RTSP access), " + t, runs, [&] { return oursFirstPicture(tcp); }));
        figures.push_back(measure("GStreamer rtspsrc latency=200, " + t, runs, [&] { return gstFirstPicture(tcp); }));
        figures.push_back(measure("ffmpeg defaults, " + t, runs, [&]() -> std::optional<double> {
            auto r = runChild(ffmpegArgs(tcp, false, "1"));
            return r.status == 0 ? std::optional<double>(r.wallMs) : std::nullopt;
        }));
        figures.push_back(measure("ffmpeg nobuffer low_delay probesize 32, " + t, runs, [&]() -> std::optional<double> {
            auto r = runChild(ffmpegArgs(tcp, true, "1"));
            return r.status == 0 ? std::optional<double>(r.wallMs) : std::nullopt;
        }));
    }

    std::printf("%-48s %9s %9s %12s\n", "play to first picture", "median", "min", "vs ours");
    for (size_t i = 0; i < figures.size(); ++i) {
        const Figure &f = figures[i];
        const Figure &ours = figures[i / 4 * 4];
        if (f.samples.empty()) {
            std::printf("%-48s %9s\n", f.name.c_str(), "failed");
            continue;
        }
        std::printf("%-48s %9.1f %9.1f %11.2fx\n", f.name.c_str(), f.median(), f.min(),
                    ours.median() > 0 ? f.median() / ours.median() : 0.0);
    }

    std::printf("\nplaying 10 s over TCP           CPU s   CPU %%   peak MB\n");
    const std::string self = argv[0];
    const struct {
        const char *name;
        std::vector<std::string> args;
    } players[] = {
        {"ours (libVLC + RTSP access)", {self, "--child", "ours-tcp"}},
        {"GStreamer rtspsrc + avdec_h264", {self, "--child", "gst-tcp"}},
        {"ffmpeg -f null", ffmpegArgs(true, false, nullptr, "10")},
    };
    for (const auto &p : players) {
        const ChildResult r = runChild(p.args);
        std::printf("%-30s %7.2f %7.1f %9.1f%s\n", p.name, r.cpuSeconds, r.cpuSeconds / 10.0 * 100.0,
                    r.peakKb / 1024.0, r.status == 0 ? "" : "  (failed)");
    }

    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return 0;
}
