// Every failure of a stream reaches the player as the error state and a text,
// in bounded time, and the player then stops and goes cleanly.
#include "PlayerTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "rtsp/ScriptedRtspServer.h"

#include <algorithm>

using namespace mediatest;
using standin::rtsp::AfterPlay;
using standin::rtsp::ScriptedReply;
using standin::rtsp::ScriptedRtspServer;

namespace {

struct FailureCase {
    const char *name;
    QString method;          // the request scripted, or empty
    ScriptedReply reply;
    AfterPlay afterPlay;
    QString expectedText;    // errDescript at the error
};

std::ostream &operator<<(std::ostream &out, const FailureCase &c) { return out << c.name; }

using Action = ScriptedReply::Action;

const FailureCase kCases[] = {
    {"DescribeNotFound", "DESCRIBE", {Action::Answer, "404 Stream Not Found"}, {}, "404 Stream Not Found"},
    {"OptionsRefused", "OPTIONS", {Action::Answer, "403 Forbidden"}, {}, "403 Forbidden"},
    {"SetupRefused", "SETUP", {Action::Answer, "461 Unsupported Transport"}, {}, "461 Unsupported Transport"},
    {"PlayRefused", "PLAY", {Action::Answer, "454 Session Not Found"}, {}, "454 Session Not Found"},
    // Where no reply came, or the last one was a success, the text says what failed.
    {"SilentServer", "OPTIONS", {Action::Silent}, {}, "No reply to OPTIONS within 1 s"},
    {"GarbageReply", "OPTIONS", {Action::Garbage}, {}, "The server's reply to OPTIONS is not RTSP"},
    {"SilentAfterDescribe", "SETUP", {Action::Silent}, {}, "No reply to SETUP within 1 s"},
    {"ResetOnSetup", "SETUP", {Action::Reset}, {}, "The server closed the connection during SETUP"},
    {"ResetMidStream", "", {}, {AfterPlay::Action::Reset, 300}, "The server closed the connection"},
    {"GarbageMidStream", "", {}, {AfterPlay::Action::Garbage, 300}, "The server sent data that is not RTSP"},
    {"SilentMidStream", "", {}, {}, "No data within 1 s of opening"},
};

class StreamFailure : public ::testing::TestWithParam<FailureCase> {};

} // namespace

TEST_P(StreamFailure, EndsInTheErrorStateWithATextOfWhatFailed)
{
    const FailureCase &c = GetParam();
    ScriptedRtspServer server;
    if (!c.method.isEmpty())
        server.setReply(c.method, c.reply);
    server.setAfterPlay(c.afterPlay);
    ASSERT_TRUE(server.start());

    auto player = std::make_unique<VLCMediaPlayer>();
    StateLog log;
    player->setDelegate(&log);
    player->setTcpMode(1);
    // Replies and data are awaited 1 s here, so silence fails fast.
    player->setMedia(mediaFor(server.url(), {QStringLiteral(":rtsp-reply-timeout=1000")}));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(player->play());

    ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStateError); }));
    // Within the second asked for, not the default ten (with room for a loaded machine).
    EXPECT_LT(timer.elapsed(), 8000);
    ASSERT_EQ(log.errors.size(), 1u);
    ASSERT_TRUE(log.errors[0].has_value());
    EXPECT_EQ(*log.errors[0], c.expectedText);
    EXPECT_EQ(player->errDescript(), std::optional<QString>(c.expectedText));

    // No other RTSP access of libVLC went on to try the server again.
    const auto requests = server.requests();
    EXPECT_LE(std::count(requests.begin(), requests.end(), QStringLiteral("OPTIONS")), 1);

    // The screen stops the player on an error, then lets it go.
    player->stop();
    // Stopping sends no state of its own: the last one delivered stays. (A
    // stream that failed while playing also reports its end after the error.)
    pump(50);
    EXPECT_EQ(player->state(), log.states.back());
    player.reset();
}

INSTANTIATE_TEST_SUITE_P(Scripted, StreamFailure, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StreamFailureTest, RefusedConnectionIsAnErrorWithTheReason)
{
    VLCMediaPlayer player;
    StateLog log;
    player.setDelegate(&log);
    // Observers of the notification hear of each state too, with the player as its object.
    QObject observer;
    int notices = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, kVLCMediaPlayerStateChanged, [&](const QVariantMap &info) {
            EXPECT_EQ(info.value(QStringLiteral("object")).value<QObject *>(), &player);
            ++notices;
        });
    player.setMedia(mediaFor(QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(closedPort())));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStateError); }));
    EXPECT_TRUE(player.errDescript().value_or(QString()).startsWith(QLatin1String("Connection to server failed")))
        << player.errDescript().value_or(QString()).toStdString();
    EXPECT_EQ(notices, int(log.states.size()));
    player.stop();
}

TEST(StreamFailureTest, StopWhileTheServerIsSilentReturnsAtOnce)
{
    ScriptedRtspServer server;
    server.setReply(QStringLiteral("DESCRIBE"), {ScriptedReply::Action::Silent});
    ASSERT_TRUE(server.start());
    VLCMediaPlayer player;
    player.setMedia(mediaFor(server.url()));  // the default ten-second wait
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requests().size() >= 2; }));
    QElapsedTimer timer;
    timer.start();
    player.stop();
    // Half the ten seconds it would take waiting for the reply.
    EXPECT_LT(timer.elapsed(), 5000);
}
