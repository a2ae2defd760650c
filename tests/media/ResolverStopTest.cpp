// A camera's address whose name the resolver never answers: neither a stop
// nor the deadline of opening waits for the resolver. The process runs in
// network and mount namespaces of its own (set up before main, while it has
// one thread), where /etc/resolv.conf names a name server on 127.0.0.1 that
// takes every query and answers none, with the resolver told to wait 30 s
// five times over.
#include "PlayerTestSupport.h"
#include "ResolverSandbox.h"

#include "platform/media/ControlQueue.h"

#include <algorithm>

using namespace mediatest;

namespace {

const std::string kSandboxError = enterResolverSandbox("timeout:30 attempts:5");

const QString kUnanswered = QStringLiteral("rtsp://camera.kelvora.test:554/stream");

class ResolverNeverAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kSandboxError.empty())
            GTEST_SKIP() << "no namespaces of our own here: " << kSandboxError;
        ASSERT_TRUE(names.bound());
    }
    SilentNameServer names;
};

} // namespace

TEST_F(ResolverNeverAnswers, AStopEndsThePlayersControlThread)
{
    auto player = std::make_unique<VLCMediaPlayer>();
    player->setTcpMode(1);
    player->setMedia(mediaFor(kUnanswered));
    ASSERT_TRUE(player->play());
    // The lookup is under way: the name server has its query.
    ASSERT_TRUE(testsupport::waitUntil([&] { return names.queries() >= 1; }));
    player->stop();
    player.reset();

    // The control thread ends with the stop, long before the resolver would
    // give up (2.5 minutes): waited for on a thread of its own, so that a
    // control thread that stays is seen here rather than hanging the test.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread([ended] {
        platform::media::ControlQueue::waitForAll();
        *ended = true;
    }).detach();
    EXPECT_TRUE(testsupport::waitUntil([&] { return ended->load(); }));
}

TEST_F(ResolverNeverAnswers, TheOpeningDeadlineFailsThePlay)
{
    VLCMediaPlayer player;
    StateLog log;
    player.setDelegate(&log);
    player.setTcpMode(1);
    player.setMedia(mediaFor(kUnanswered, {QStringLiteral(":rtsp-reply-timeout=1000")}));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStateError); }));
    EXPECT_GE(names.queries(), 1);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0],
              std::optional<QString>(QStringLiteral("Connection to server failed: no address for camera.kelvora.test in time")));
    player.stop();
}

// More plays at once than lookups run at once (20, and the lookups abandoned
// by the cases before still hold their places): the plays beyond wait for a
// place under the same opening deadline, and fail on it with the same text.
TEST_F(ResolverNeverAnswers, PlaysBeyondTheLookupsRunningAtOnceFailOnTheSameDeadline)
{
    constexpr int kPlays = 25;
    std::vector<std::unique_ptr<VLCMediaPlayer>> players;
    std::vector<std::unique_ptr<StateLog>> logs;
    for (int i = 0; i < kPlays; ++i) {
        players.push_back(std::make_unique<VLCMediaPlayer>());
        logs.push_back(std::make_unique<StateLog>());
        players.back()->setDelegate(logs.back().get());
        players.back()->setTcpMode(1);
        players.back()->setMedia(mediaFor(kUnanswered, {QStringLiteral(":rtsp-reply-timeout=1000")}));
        ASSERT_TRUE(players.back()->play());
    }
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return std::all_of(logs.begin(), logs.end(),
                           [](const auto &log) { return log->saw(VLCMediaPlayer::PlayerStateError); });
    }));
    for (const auto &log : logs) {
        ASSERT_EQ(log->errors.size(), 1u);
        EXPECT_EQ(log->errors[0], std::optional<QString>(QStringLiteral(
                                      "Connection to server failed: no address for camera.kelvora.test in time")));
    }
    for (const auto &player : players)
        player->stop();
}
