// A live camera joined between two keyframes, through real libVLC with our
// RTSP access and the shipped playout delay.
#include "PlayerTestSupport.h"

#include "platform/media/VideoSurface.h"
#include "rtsp/PictureChecks.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

using namespace mediatest;
using platform::media::FrameSink;
using platform::media::VideoSurface;
using standin::rtsp::ClipRtspServer;
using standin::rtsp::looksGrey;
using standin::rtsp::whiteShare;
using Clock = std::chrono::steady_clock;

namespace {

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Every new picture's arrival, and each distinct picture seen on the main thread.
struct Watch {
    explicit Watch(FrameSink &sink) : sink(sink)
    {
        sink.setFrameListener([this] {
            std::lock_guard lock(mutex);
            arrivals.push_back(Clock::now());
        });
    }
    ~Watch() { sink.setFrameListener({}); }
    std::vector<Clock::time_point> times()
    {
        std::lock_guard lock(mutex);
        return arrivals;
    }
    FrameSink &sink;
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
};

struct LivePlay {
    explicit LivePlay(const ClipRtspServer &server, int tcp = 1) : player(&view)
    {
        view.resize(320, 240);
        player.setTcpMode(tcp);
        player.setMedia(mediaFor(server.url()));
        started = Clock::now();
        EXPECT_TRUE(player.play());
    }
    ~LivePlay() { player.stop(); }
    FrameSink &sink() { return *view.frameSink(); }
    VideoSurface view;
    VLCMediaPlayer player;
    Clock::time_point started;
};

} // namespace

TEST(LiveCamera, PicturesStayCloseToTheCamera)
{
    ClipRtspServer server;
    ClipRtspServer::Live live;
    live.pattern = QStringLiteral("black");
    live.keyframeAfterMs = 50;
    ASSERT_TRUE(server.startLive(0, live));
    LivePlay play(server);
    ASSERT_TRUE(testsupport::waitUntil([&] { return play.sink().frameCount() > 0; }, 5000));
    pump(1500);

    // The picture turns white on the camera; how long until it does on screen.
    std::vector<double> delays;
    for (const char *pattern : {"white", "black", "white"}) {
        const bool white = !std::strcmp(pattern, "white");
        const auto changed = Clock::now();
        server.setPattern(QString::fromLatin1(pattern));
        ASSERT_TRUE(testsupport::waitUntil([&] { return (whiteShare(play.sink().lastFrame()) > 0.9) == white; }, 3000));
        delays.push_back(msBetween(changed, Clock::now()));
        pump(300);
    }
    std::sort(delays.begin(), delays.end());
    std::printf("delay behind the camera: %.0f ms (of %.0f .. %.0f)\n", delays[1], delays[0], delays[2]);
    EXPECT_LE(delays[1], 250);
}

TEST(LiveCamera, FiftyMillisecondsOfJitterPlaysWithoutStalls)
{
    ClipRtspServer server;
    ClipRtspServer::Live live;
    live.keyframeAfterMs = 50;
    ClipRtspServer::Options options;
    options.jitterMs = 50;
    ASSERT_TRUE(server.startLive(0, live, options));
    LivePlay play(server);
    Watch watch(play.sink());
    ASSERT_TRUE(testsupport::waitUntil([&] { return play.sink().frameCount() >= 75; }, 8000));
    const auto times = watch.times();
    // From the first picture on the pictures keep the camera's pace.
    double worst = 0;
    for (size_t i = 2; i < times.size(); ++i)
        worst = std::max(worst, msBetween(times[i - 1], times[i]));
    std::printf("longest gap between pictures: %.0f ms\n", worst);
    // 25 pictures a second; a stall would hold one picture for many frames.
    EXPECT_LT(worst, 100);
}

TEST(LiveCamera, AskedForAKeyframeTheCameraStartsThePicturesAtOnce)
{
    // A camera whose next keyframe is almost a whole interval away.
    ClipRtspServer server;
    ClipRtspServer::Live live;
    live.keyframeAfterMs = 1900;
    ASSERT_TRUE(server.startLive(0, live));
    for (int tcp : {1, 0}) {
        LivePlay play(server, tcp);
        ASSERT_TRUE(testsupport::waitUntil([&] { return play.sink().frameCount() > 0; }, 5000));
        const double first = msBetween(play.started, *play.sink().firstFrameTime());
        std::printf("%s: first picture %.0f ms after play\n", tcp ? "TCP" : "UDP", first);
        // well short of the camera's own keyframe, the first picture waiting
        // its playout delay (100 ms) like the others
        EXPECT_LT(first, 1000) << (tcp ? "TCP" : "UDP");
        EXPECT_FALSE(looksGrey(play.sink().lastFrame()));
    }
    EXPECT_GE(server.keyframeRequests(), 2);
    EXPECT_GE(server.receiverReports(), 2);
}
