// A live camera joined between two keyframes, through real libVLC with our
// RTSP access and the shipped playout delay. The camera numbers its pictures,
// so the tests tell which picture the screen shows; none bounds how fast the
// machine is (bench/playback measures that).
#include "PlayerTestSupport.h"

#include "platform/media/VideoSurface.h"
#include "rtsp/PictureChecks.h"
#include "support/LogLines.h"
#include "support/ShownPictures.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace mediatest;
using platform::media::FrameSink;
using platform::media::VideoSurface;
using standin::rtsp::ClipRtspServer;
using standin::rtsp::looksGrey;
using testsupport::kWaitLimitMs;
using testsupport::lookAtScreen;
using testsupport::waitUntil;

namespace {

struct LivePlay {
    LivePlay(const ClipRtspServer &server, int tcp, const QStringList &options = {}) : player(&view)
    {
        view.resize(320, 240);
        player.setTcpMode(tcp);
        player.setMedia(mediaFor(server.url(), options));
        EXPECT_TRUE(player.play());
    }
    ~LivePlay() { player.stop(); }
    FrameSink &sink() { return *view.frameSink(); }
    VideoSurface view;
    VLCMediaPlayer player;
};

// The median time from the camera sending a picture to the screen showing
// it, over pictures after the first (which is shown as soon as it is
// decoded, ahead of the playout schedule).
double medianDelayMs(const ClipRtspServer &server, FrameSink &sink)
{
    std::vector<double> delays;
    int seen = 1;
    while (delays.size() < 15) {
        if (!waitUntil([&] { return sink.frameCount() > seen; }, kWaitLimitMs))
            return -1;
        seen = sink.frameCount();
        const auto shown = lookAtScreen(sink);
        const auto sent = shown ? server.pictureSent(shown->number) : std::nullopt;
        if (sent)
            delays.push_back(std::chrono::duration<double, std::milli>(shown->at - *sent).count());
    }
    std::sort(delays.begin(), delays.end());
    return delays[delays.size() / 2];
}

// A camera whose next keyframe is 9 s away: a keyframe before then is one the
// camera made because the player asked for it.
bool startFarFromAKeyframe(ClipRtspServer &server)
{
    ClipRtspServer::Live live;
    live.keyframeSeconds = 10;
    live.keyframeAfterMs = 9000;
    return server.startLive(0, live);
}

} // namespace

TEST(LiveCamera, AskedForAKeyframeTheCameraStartsThePicturesWithIt)
{
    ClipRtspServer server;
    ASSERT_TRUE(startFarFromAKeyframe(server));
    int requests = 0;
    for (int tcp : {1, 0}) {
        SCOPED_TRACE(tcp ? "TCP" : "UDP");
        LivePlay play(server, tcp);
        ASSERT_TRUE(waitUntil([&] { return play.sink().frameCount() > 0; }, kWaitLimitMs));
        const auto shown = lookAtScreen(play.sink());
        ASSERT_TRUE(shown.has_value()) << "no numbered picture on the screen";
        EXPECT_FALSE(looksGrey(play.sink().lastFrame()));
        EXPECT_GT(server.keyframeRequests(), requests);
        requests = server.keyframeRequests();
        const auto keyframes = server.sentKeyframes();
        ASSERT_FALSE(keyframes.empty());
        EXPECT_TRUE(keyframes[0].requested) << "the first keyframe sent was the scheduled one";
        // The pictures start at that keyframe: counted back from the picture
        // on the screen, none before it was shown. (One after it may be left
        // out as late while the playout clock starts, never one before.)
        EXPECT_GE(shown->number, keyframes[0].picture);
        EXPECT_LE(shown->count, shown->number - keyframes[0].picture + 1)
            << "picture " << shown->number << " shown as the " << shown->count << ". one, the keyframe is picture "
            << keyframes[0].picture;
    }
    EXPECT_GE(server.receiverReports(), 2);
}

// Joined between keyframes, the player asks once: the camera's answer starts
// the pictures whole, and nothing more is asked until a picture is lost. Two
// seconds of pictures after that answer leave room for several requests at
// the pace the player keeps. The camera counts each request the player sent
// once (a PLI, a FIR or both in one RTCP packet) and answers each with a
// keyframe of its own. On a slow machine (under ThreadSanitizer) a picture
// may reach the clock too late: the input then rebuffers, flushing its
// decoder, and the player rightly asks again as at a join, once per time.
TEST(LiveCamera, OneKeyframeRequestForTheJoinAndOneForALostPacket)
{
    ClipRtspServer server;
    ASSERT_TRUE(startFarFromAKeyframe(server));
    const auto requestedKeyframes = [&] {
        const auto keyframes = server.sentKeyframes();
        return int(std::count_if(keyframes.begin(), keyframes.end(), [](const auto &k) { return k.requested; }));
    };
    for (int tcp : {1, 0}) {
        SCOPED_TRACE(tcp ? "TCP" : "UDP");
        testsupport::LogLines log;
        const auto logged = [&](const char *what) { return int(log.lines().filter(QLatin1String(what)).size()); };
        const auto asked = [&] { return logged("asked the camera for a keyframe"); };
        const auto restarts = [&] { return logged("the input buffers again"); };
        const auto story = [&] {
            static const QRegularExpression lines(QStringLiteral("keyframe|buffers again|too late"));
            return log.lines().filter(lines).join(QLatin1Char('\n')).toStdString();
        };
        const int before = server.keyframeRequests();
        const auto countedOnce = [&] { return server.keyframeRequests() - before == asked(); };
        LivePlay play(server, tcp);
        ASSERT_TRUE(waitUntil([&] { return play.sink().frameCount() >= 50; }, kWaitLimitMs));
        EXPECT_TRUE(waitUntil(countedOnce, kWaitLimitMs))
            << server.keyframeRequests() - before << " requests counted, " << asked() << " sent";
        EXPECT_EQ(asked(), 1 + restarts()) << story();
        EXPECT_EQ(logged("(pictures lost)"), 0) << story();
        EXPECT_EQ(requestedKeyframes(), asked());

        server.loseNextPacket();
        ASSERT_TRUE(waitUntil([&] { return logged("(pictures lost)") >= 1; }, kWaitLimitMs));
        const int shown = play.sink().frameCount();
        ASSERT_TRUE(waitUntil([&] { return play.sink().frameCount() >= shown + 50; }, kWaitLimitMs));
        EXPECT_TRUE(waitUntil(countedOnce, kWaitLimitMs))
            << server.keyframeRequests() - before << " requests counted, " << asked() << " sent";
        EXPECT_EQ(logged("(pictures lost)"), 1) << story();
        EXPECT_EQ(asked(), 2 + restarts()) << story();
        EXPECT_EQ(requestedKeyframes(), asked());
    }
}

TEST(LiveCamera, PicturesTrailTheCameraByThePlayoutDelay)
{
    ClipRtspServer server;
    ClipRtspServer::Live live;
    live.keyframeAfterMs = 50;
    ASSERT_TRUE(server.startLive(0, live));
    // The shipped delay, then a long one set on the media. A setting that did
    // not reach the library would leave the two alike; a slow machine only
    // makes pictures later, never earlier than the delay.
    double shipped = 0, set = 0;
    {
        LivePlay play(server, 1);
        shipped = medianDelayMs(server, play.sink());
    }
    {
        LivePlay play(server, 1, {QStringLiteral(":rtsp-caching=3000")});
        set = medianDelayMs(server, play.sink());
    }
    std::printf("pictures behind the camera: %.0f ms shipped, %.0f ms with 3000 ms set\n", shipped, set);
    ASSERT_GT(shipped, 0) << "no pictures";
    EXPECT_GE(set, 2700);
    EXPECT_LT(shipped, set - 1500);
}

// Packets held back up to 50 ms each: the pictures still reach the screen, none
// lost or garbled on the way. The library leaves out a picture it would show
// late, and a busy machine makes a few late (whether the shipped delay shows
// them all on time is a figure of the machine, for bench/playback); a stream
// that lost pictures to the jitter would miss far more.
TEST(LiveCamera, UnderFiftyMillisecondsOfJitterThePicturesGetThrough)
{
    ClipRtspServer server;
    ClipRtspServer::Live live;
    live.keyframeAfterMs = 50;
    ClipRtspServer::Options options;
    options.jitterMs = 50;
    ASSERT_TRUE(server.startLive(0, live, options));
    LivePlay play(server, 1);
    // From the second second on, when the playout clock has started.
    ASSERT_TRUE(waitUntil([&] { return play.sink().frameCount() >= 25; }, kWaitLimitMs));
    const auto from = lookAtScreen(play.sink());
    ASSERT_TRUE(from.has_value());
    // Three seconds of the camera's pictures, counted against the ones the
    // camera sent since (the sink counts a picture shown again once).
    ASSERT_TRUE(waitUntil([&] { return play.sink().frameCount() >= from->count + 75; }, kWaitLimitMs));
    const auto to = lookAtScreen(play.sink());
    ASSERT_TRUE(to.has_value());
    std::printf("pictures %d to %d of the camera shown as %d\n", from->number, to->number, to->count - from->count);
    const int sent = to->number - from->number, shown = to->count - from->count;
    EXPECT_LE(shown, sent) << "a picture counted twice";
    EXPECT_GE(shown * 4, sent * 3) << "pictures " << from->number << " to " << to->number << " shown as " << shown;
}
