// How the pictures of a live camera start, through real libVLC with our RTSP
// access: only at a keyframe that arrived whole, and moving from the first one.
#include "PlayerTestSupport.h"

#include "platform/media/VideoSurface.h"
#include "rtsp/StillPicture.h"

#include <QDir>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace mediatest;
using platform::media::FrameSink;
using platform::media::VideoSurface;
using standin::rtsp::ClipRtspServer;
using standin::rtsp::showsStillPicture;
using standin::rtsp::stillPicture;
using FirstKeyframe = ClipRtspServer::Live::FirstKeyframe;

namespace {

// A camera showing its still picture in four slices a picture.
ClipRtspServer::Live stillCamera()
{
    ClipRtspServer::Live live;
    live.still = true;
    live.slices = 4;
    live.keyframeSeconds = 2;
    live.keyframeAfterMs = 200;
    return live;
}

struct Play {
    Play(const ClipRtspServer &server, int tcp, const QStringList &options = {}) : player(&view)
    {
        view.resize(320, 240);
        player.setTcpMode(tcp);
        player.setMedia(mediaFor(server.url(), options));
        EXPECT_TRUE(player.play());
    }
    ~Play() { player.stop(); }
    FrameSink &sink() { return *view.frameSink(); }
    VideoSurface view;
    VLCMediaPlayer player;
};

// Keeps a picture that failed a comparison, for a look at it.
QString keep(const QImage &picture, const char *name)
{
    const QString path = QDir::temp().filePath(QStringLiteral("kelvora-live-start-%1.png").arg(QLatin1String(name)));
    picture.save(path);
    return path;
}

struct IncompleteKeyframe {
    const char *name;
    FirstKeyframe first;
    int tcp;
    bool honoursRequests;
};

class FirstKeyframeIncomplete : public ::testing::TestWithParam<IncompleteKeyframe> {};

} // namespace

// The first keyframe comes without its top slice (joined while it went out)
// or with a packet lost: the decoder would show its missing part concealed
// until the next keyframe. The player shows nothing of it, asks the camera for
// another keyframe at once, and its first picture is the camera's whole one.
TEST_P(FirstKeyframeIncomplete, ThePicturesStartAtAWholeKeyframe)
{
    const IncompleteKeyframe &c = GetParam();
    ClipRtspServer::Live live = stillCamera();
    live.firstKeyframe = c.first;
    live.honoursKeyframeRequests = c.honoursRequests;
    if (c.honoursRequests) {
        // No keyframe on the camera's schedule comes before the end: the
        // only whole one is the answer to a request made after the cut. (A
        // scheduled one arriving first would rightly end the need to ask.)
        live.keyframeSeconds = 30;
        live.keyframeAfterMs = 30000;
    }
    ClipRtspServer server;
    ASSERT_TRUE(server.startLive(0, live));
    const QImage still = stillPicture(live.width, live.height);
    ASSERT_FALSE(still.isNull());

    Play play(server, c.tcp);
    ASSERT_TRUE(testsupport::waitUntil([&] { return play.sink().frameCount() > 0; }, 10000));
    // Every picture decoded from the incomplete keyframe keeps its concealed
    // part (the pictures after it only add changes), so the one on screen now
    // shows whether the pictures started there.
    const QImage first = play.sink().lastFrame();
    double mismatch = 1;
    EXPECT_TRUE(showsStillPicture(first, still, &mismatch))
        << c.name << ": " << int(mismatch * 100) << "% of the picture differs, see "
        << keep(first, c.name).toStdString();
    EXPECT_GE(server.keyframeRequestsAfterCut(), 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    LiveCamera, FirstKeyframeIncomplete,
    ::testing::Values(
        IncompleteKeyframe{"top_slice_missing_tcp_asked", FirstKeyframe::WithoutFirstSlice, 1, true},
        IncompleteKeyframe{"top_slice_missing_udp_asked", FirstKeyframe::WithoutFirstSlice, 0, true},
        IncompleteKeyframe{"top_slice_missing_tcp_on_schedule", FirstKeyframe::WithoutFirstSlice, 1, false},
        IncompleteKeyframe{"top_slice_missing_udp_on_schedule", FirstKeyframe::WithoutFirstSlice, 0, false},
        IncompleteKeyframe{"packet_lost_udp_asked", FirstKeyframe::OnePacketLost, 0, true},
        IncompleteKeyframe{"packet_lost_udp_on_schedule", FirstKeyframe::OnePacketLost, 0, false}),
    [](const ::testing::TestParamInfo<IncompleteKeyframe> &info) { return std::string(info.param.name); });

// The comparison the cases above rest on: a camera sending whole keyframes
// shows its still picture from the first picture on, and a picture of other
// content does not pass for it.
TEST(LiveCamera, AWholeFirstKeyframeShowsTheStillPicture)
{
    const ClipRtspServer::Live live = stillCamera();
    ClipRtspServer server;
    ASSERT_TRUE(server.startLive(0, live));
    const QImage still = stillPicture(live.width, live.height);
    Play play(server, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return play.sink().frameCount() > 0; }, 10000));
    const QImage first = play.sink().lastFrame();
    double mismatch = 1;
    EXPECT_TRUE(showsStillPicture(first, still, &mismatch))
        << int(mismatch * 100) << "% differs, see " << keep(first, "whole").toStdString();
    EXPECT_FALSE(showsStillPicture(still.mirrored(false, true), still));
    QImage grey = still;
    grey.fill(QColor(128, 128, 128));
    EXPECT_FALSE(showsStillPicture(grey, still));
}

// The camera sends each picture as it is made, as a live camera does: its
// encoder gives each one back before it takes the next, in one slice or in
// several, small or large. An encoder that held pictures (x264's frame
// threads) sends them in bursts, later than the playout delay allows, and
// the player then rebuffers and asks for a keyframe again.
TEST(LiveCamera, TheCameraHoldsNoPictureInItsEncoder)
{
    struct Case {
        int width, height, slices;
    };
    for (const Case c : {Case{640, 480, 1}, Case{640, 480, 4}, Case{1920, 1080, 4}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.slices << " slices");
        ClipRtspServer::Live live = stillCamera();
        live.width = c.width;
        live.height = c.height;
        live.slices = c.slices;
        ClipRtspServer server;
        ASSERT_TRUE(server.startLive(0, live));
        Play play(server, 1);
        ASSERT_TRUE(testsupport::waitUntil([&] { return play.sink().frameCount() >= 10; }, 10000));
        EXPECT_EQ(server.mostPicturesInEncoder(), 1);
        EXPECT_TRUE(server.encodeDelayMs().has_value());
    }
}

// libVLC shows a picture decoded while the playout delay still fills at once
// and the pictures after it only when the delay has passed. Held until the
// delay has passed, the first picture is due like the others and the second
// follows it at the camera's pace. A long delay makes the difference plain:
// a picture interval (40 ms) against the whole delay (800 ms).
TEST(LiveCamera, TheVideoMovesFromItsFirstPicture)
{
    ClipRtspServer::Live live;
    live.keyframeAfterMs = 50;
    ClipRtspServer server;
    ASSERT_TRUE(server.startLive(0, live));
    for (int tcp : {1, 0}) {
        Play play(server, tcp, {QStringLiteral(":rtsp-caching=800")});
        std::mutex mutex;
        std::vector<std::chrono::steady_clock::time_point> shown;
        play.sink().setFrameListener([&] {
            std::lock_guard lock(mutex);
            shown.push_back(std::chrono::steady_clock::now());
        });
        ASSERT_TRUE(testsupport::waitUntil([&] { return play.sink().frameCount() >= 3; }, 10000));
        play.sink().setFrameListener({});
        std::lock_guard lock(mutex);
        ASSERT_GE(shown.size(), 2u);
        const double gap = std::chrono::duration<double, std::milli>(shown[1] - shown[0]).count();
        std::printf("%s: second picture %.0f ms after the first\n", tcp ? "TCP" : "UDP", gap);
        EXPECT_LT(gap, 400) << (tcp ? "TCP" : "UDP");
    }
}
