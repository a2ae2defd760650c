// A server that describes thousands of streams, answers slowly or streams a
// picture that never ends: only the streams the player plays are set up,
// opening has one deadline up to the first picture, and stopping the player
// leaves the server behind however it behaves.
#include "PlayerTestSupport.h"

#include "rtsp/ScriptedRtspServer.h"

#include <algorithm>

using namespace mediatest;
using standin::rtsp::HostileVideo;
using standin::rtsp::ScriptedReply;
using standin::rtsp::ScriptedRtspServer;

namespace {

long countOf(const ScriptedRtspServer &server, const char *method)
{
    const auto requests = server.requests();
    return long(std::count(requests.begin(), requests.end(), QLatin1String(method)));
}

struct ManyStreamsCase {
    const char *name;
    int streams;
    bool mpegTs;
    long setups;  // one video stream, and the audio stream where there is one
};

std::ostream &operator<<(std::ostream &out, const ManyStreamsCase &c) { return out << c.name; }

class ManyStreams : public ::testing::TestWithParam<ManyStreamsCase> {};

} // namespace

TEST_P(ManyStreams, OnlyTheStreamsPlayedAreSetUp)
{
    const ManyStreamsCase &c = GetParam();
    ScriptedRtspServer server;
    server.setDescription(ScriptedRtspServer::manyStreams(c.streams, c.mpegTs));
    server.setReply(QStringLiteral("SETUP"), {ScriptedReply::Action::Answer, QStringLiteral("200 OK"), 200});
    ASSERT_TRUE(server.start());
    VLCMediaPlayer player;
    player.setTcpMode(1);
    player.setMedia(mediaFor(server.url()));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return countOf(server, "PLAY") == 1; }));
    EXPECT_EQ(countOf(server, "SETUP"), c.setups);
    player.stop();
    EXPECT_EQ(countOf(server, "SETUP"), c.setups);
}

INSTANTIATE_TEST_SUITE_P(Scripted, ManyStreams,
                         ::testing::Values(ManyStreamsCase{"H264", 5000, false, 2},
                                           ManyStreamsCase{"MpegTs", 20000, true, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// The play fails, with a text that says so, when opening outlasts the time
// one reply may take: each reply came in time but together they took longer,
// or data keeps coming but never a whole picture.
struct DeadlineCase {
    const char *name;
    void (*configure)(ScriptedRtspServer &);
    const char *timeoutMs;
    long plays;  // PLAY requests the server got
    const char *failure;
};

std::ostream &operator<<(std::ostream &out, const DeadlineCase &c) { return out << c.name; }

class OpeningDeadline : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(OpeningDeadline, FailsThePlay)
{
    const DeadlineCase &c = GetParam();
    ScriptedRtspServer server;
    c.configure(server);
    ASSERT_TRUE(server.start());
    VLCMediaPlayer player;
    StateLog log;
    player.setDelegate(&log);
    player.setTcpMode(1);
    player.setMedia(mediaFor(server.url(), {QStringLiteral(":rtsp-reply-timeout=") + QLatin1String(c.timeoutMs)}));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStateError); }));
    EXPECT_EQ(countOf(server, "PLAY"), c.plays);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0], std::optional<QString>(QString::fromLatin1(c.failure)));
    player.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, OpeningDeadline,
    ::testing::Values(
        // the first SETUP is answered in 1.2 s of the 2, the second would be after them
        DeadlineCase{"SlowReplies",
                     [](ScriptedRtspServer &s) {
                         s.setReply(QStringLiteral("SETUP"), {ScriptedReply::Action::Answer, QStringLiteral("200 OK"), 1200});
                     },
                     "2000", 0, "No reply to SETUP within 2 s"},
        DeadlineCase{"APictureThatNeverEnds",
                     [](ScriptedRtspServer &s) { s.setVideo(HostileVideo::EndlessFragment); }, "1000", 1,
                     "No picture within 1 s of opening"}),
    [](const auto &info) { return std::string(info.param.name); });

// The server streams without end, never answers TEARDOWN and keeps its end of
// the connection open: the stop still returns, having only sent the TEARDOWN,
// and the player plays again.
TEST(HostileClose, StopLeavesAServerThatNeverLetsGo)
{
    ScriptedRtspServer server;
    server.setVideo(HostileVideo::EndlessFragment);
    server.setReply(QStringLiteral("TEARDOWN"), {ScriptedReply::Action::Silent});
    ASSERT_TRUE(server.start());
    VLCMediaPlayer player;
    player.setTcpMode(1);
    player.setMedia(mediaFor(server.url()));
    ASSERT_TRUE(player.play());
    // Well into the stream: a megabyte of one picture's fragments.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.videoBytesSent() > 1024 * 1024; }));
    player.stop();
    // The connection ends from our side, the server having answered nothing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.clientConnected(); }));
    EXPECT_EQ(countOf(server, "TEARDOWN"), 1);

    ASSERT_TRUE(player.play());
    EXPECT_TRUE(testsupport::waitUntil([&] { return countOf(server, "OPTIONS") == 2; }));
    player.stop();
}

// Stopped while the server takes its time over each of thousands of SETUPs:
// no SETUP follows the stop.
TEST(HostileClose, StopDuringSlowSetupsSendsNoMore)
{
    ScriptedRtspServer server;
    server.setDescription(ScriptedRtspServer::manyStreams(5000));
    server.setReply(QStringLiteral("SETUP"), {ScriptedReply::Action::Answer, QStringLiteral("200 OK"), 2000});
    ASSERT_TRUE(server.start());
    VLCMediaPlayer player;
    player.setTcpMode(1);
    player.setMedia(mediaFor(server.url()));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return countOf(server, "SETUP") == 1; }));
    player.stop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.clientConnected(); }));
    EXPECT_EQ(countOf(server, "SETUP"), 1);
    EXPECT_EQ(countOf(server, "PLAY"), 0);
}
