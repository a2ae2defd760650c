// A camera that streams what no camera sends, as fast as the connection takes
// it: one access unit without end, keyframes whose time never moves, runs
// ahead, leaps or runs backwards, frames that hold no picture, pictures past
// the caps, line ends instead of a reply. The access judges the camera by its
// pictures: it drops what passes its caps and bounds (asking for a keyframe,
// at a pace that slows while the camera does not answer) and, once no new
// picture has come for as long as a reply may take, fails with a text that
// says so. Its memory stays far below what the camera sent.
#include "PlayerTestSupport.h"

#include "platform/media/VideoSurface.h"
#include "rtsp/ScriptedRtspServer.h"
#include "support/MemoryPeak.h"

using namespace mediatest;
using standin::rtsp::HostileVideo;
using standin::rtsp::ScriptedReply;
using standin::rtsp::ScriptedRtspServer;

namespace {

struct HostileCase {
    const char *name;
    HostileVideo video;
    const char *failure;     // the player's error text
    int minRequests = 0;     // keyframe requests the camera got
    int maxRequests = 1000;
    const char *timeoutMs = "3000";
    QByteArray (*description)() = nullptr;  // else the usual one
    const char *floodOn = nullptr;          // a request answered by the video instead
    bool showsPictures = false;             // its pictures decode: the first ones are shown
    int bytesPerSecond = 0;                 // else as fast as the connection takes them
};

std::ostream &operator<<(std::ostream &out, const HostileCase &c) { return out << c.name; }

class HostileStream : public ::testing::TestWithParam<HostileCase> {};

const HostileCase kCases[] = {
    // What passes a cap is dropped and asked for; no picture ever starts.
    {"EndlessAccessUnit", HostileVideo::EndlessAccessUnit, "No picture within 3 s of opening", 1},
    {"EndlessFragment", HostileVideo::EndlessFragment, "No picture within 3 s of opening", 1},
    // The same at a trickle: a few bytes keep coming, not even a packet whole.
    {"TrickledFragment", HostileVideo::EndlessFragment, "No data within 3 s of opening", 0, 1000, "3000", nullptr,
     nullptr, false, 20},
    // The first picture, then none new: the same time, a clock far ahead of
    // the wall clock (dropped, and asked for; its first pictures are shown),
    // timestamps that leap, a time that runs backwards.
    {"FrozenKeyframes", HostileVideo::FrozenKeyframes, "No picture received for 3 s", 1},
    {"FastKeyframes", HostileVideo::FastKeyframes, "No picture received for 3 s", 1, 1000, "3000", nullptr, nullptr,
     true},
    {"LeapingKeyframes", HostileVideo::LeapingKeyframes, "No picture received for 3 s", 1},
    {"BackwardsKeyframes", HostileVideo::BackwardsKeyframes, "No picture received for 3 s"},
    // Frames that hold no picture keep coming.
    {"EmptyFramesAfterAPicture", HostileVideo::EmptyFramesAfterAPicture, "No picture received for 3 s"},
    {"FillerAfterAPicture", HostileVideo::FillerAfterAPicture, "No picture received for 3 s"},
    {"TransportWithoutVideo", HostileVideo::TransportWithoutVideo, "No picture received for 3 s", 0, 0, "3000",
     [] { return ScriptedRtspServer::manyStreams(1, true); }},
    // Every picture passes the NAL unit cap. Over ten seconds the requests go
    // out at 0, 1, 3 and 7 s: one a second would make ten.
    {"OversizedPictures", HostileVideo::OversizedPictures, "No picture within 10 s of opening", 3, 4, "10000"},
    // Small frames behind a description of a megabyte, which grew the
    // connection's buffer: each is taken without moving the buffer.
    {"EmptyFramesBehindALargeDescription", HostileVideo::EmptyFrames, "No data within 3 s of opening", 0, 0, "3000",
     [] { return ScriptedRtspServer::paddedDescription(1000 * 1000); }},
    // Line ends instead of the SETUP reply: the deadline is seen while they come.
    {"LineEndsForAReply", HostileVideo::LineEnds, "No reply to SETUP within 3 s", 0, 0, "3000", nullptr, "SETUP"},
};

} // namespace

TEST_P(HostileStream, FailsWithItsTextPacingItsRequestsInBoundedMemory)
{
    const HostileCase &c = GetParam();
    ScriptedRtspServer server;
    server.setVideo(c.video);
    if (c.bytesPerSecond > 0)
        server.setVideoRate(c.bytesPerSecond);
    if (c.description)
        server.setDescription(c.description());
    if (c.floodOn)
        server.setReply(QString::fromLatin1(c.floodOn), {ScriptedReply::Action::Flood});
    ASSERT_TRUE(server.start());
    testsupport::MemoryPeak peak;

    platform::media::VideoSurface view;
    view.resize(320, 240);
    auto player = std::make_unique<VLCMediaPlayer>(&view);
    StateLog log;
    player->setDelegate(&log);
    player->setTcpMode(1);
    // A few seconds without a new picture end the stream here, ten unless set.
    player->setMedia(mediaFor(server.url(), {QStringLiteral(":rtsp-reply-timeout=") + QLatin1String(c.timeoutMs)}));
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStateError); }));

    const qint64 sentMb = server.videoBytesSent() >> 20;
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], std::optional<QString>(QString::fromLatin1(c.failure))) << sentMb << " MB sent";
    if (c.minRequests > 0) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return server.keyframeRequests() >= c.minRequests; }))
            << server.keyframeRequests() << " keyframe requests";
    }
    EXPECT_LE(server.keyframeRequests(), c.maxRequests);
    EXPECT_LT(peak.growthMb(), 300) << sentMb << " MB sent";
    if (c.showsPictures) {
        EXPECT_GE(view.frameSink()->frameCount(), 1);
    }

    player->stop();
    player.reset();
}

INSTANTIATE_TEST_SUITE_P(ScriptedCamera, HostileStream, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });
