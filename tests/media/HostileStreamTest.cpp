// A camera that streams what no camera sends, as fast as the connection takes
// it: one access unit without end, keyframes whose time never moves, a
// fragmented NAL unit without end. The player drops what passes its caps and
// asks for a keyframe; when nothing playable comes for as long as it waits on
// silence, it ends in the error state. Its memory stays far below what the
// camera sent. Keyframes whose time never moves end the stream on that, and
// only a machine that takes them in fast enough passes the held pictures' cap
// (64 MB) first: which of the two came is read from the player's log.
#include "PlayerTestSupport.h"

#include "rtsp/ScriptedRtspServer.h"
#include "support/LogLines.h"
#include "support/MemoryPeak.h"

using namespace mediatest;
using standin::rtsp::HostileVideo;
using standin::rtsp::ScriptedRtspServer;

namespace {

struct HostileCase {
    const char *name;
    HostileVideo video;
    bool timeStandsStill;  // may end on its standing time before any cap is passed
};

std::ostream &operator<<(std::ostream &out, const HostileCase &c) { return out << c.name; }

class HostileStream : public ::testing::TestWithParam<HostileCase> {};

} // namespace

TEST_P(HostileStream, DropsWhatPassesTheCapsAsksForAKeyframeAndFails)
{
    ScriptedRtspServer server;
    server.setVideo(GetParam().video);
    ASSERT_TRUE(server.start());
    testsupport::MemoryPeak peak;
    testsupport::LogLines logLines;

    auto player = std::make_unique<VLCMediaPlayer>();
    StateLog log;
    player->setDelegate(&log);
    player->setTcpMode(1);
    // Three seconds of nothing playable end the stream here, ten unless set.
    player->setMedia(mediaFor(server.url(), {QStringLiteral(":rtsp-reply-timeout=3000")}));
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStateError); }));

    const qint64 sentMb = server.videoBytesSent() >> 20;
    const QString logged = logLines.text();
    if (GetParam().timeStandsStill) {
        EXPECT_TRUE(logged.contains(QLatin1String("nothing playable received for 3000 ms")))
            << sentMb << " MB sent\n" << logged.toStdString();
        // What passed the cap before that was dropped, and asked for.
        if (logged.contains(QLatin1String("pictures held for the start")))
            EXPECT_TRUE(testsupport::waitUntil([&] { return server.keyframeRequests() >= 1; }));
    } else {
        // What passed a cap was dropped: this camera's only keyframe request.
        EXPECT_GE(server.keyframeRequests(), 1) << sentMb << " MB sent";
    }
    // Ended as any stream that fails while playing: after the PLAY reply.
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], std::optional<QString>(QStringLiteral("200 OK")));
    EXPECT_LT(peak.growthMb(), 300) << sentMb << " MB sent";

    player->stop();
    player.reset();
}

INSTANTIATE_TEST_SUITE_P(
    ScriptedCamera, HostileStream,
    ::testing::Values(HostileCase{"EndlessAccessUnit", HostileVideo::EndlessAccessUnit, false},
                      HostileCase{"FrozenKeyframes", HostileVideo::FrozenKeyframes, true},
                      HostileCase{"EndlessFragment", HostileVideo::EndlessFragment, false}),
    [](const auto &info) { return std::string(info.param.name); });
