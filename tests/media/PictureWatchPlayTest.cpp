// The watch over a player's pictures reads libVLC's statistics of the media,
// the same whether the library draws into the view's window or into the frame
// sink: a playing camera keeps it quiet, a camera that sends nothing after
// PLAY makes it send its stall. Run offscreen and on an X server.
#include "PlayerTestSupport.h"

#include "player/PictureWatch.h"
#include "rtsp/ScriptedRtspServer.h"

#include <memory>

using namespace mediatest;

namespace {

struct WatchedCamera {
    const char *name;
    bool sendsPictures;
};

std::ostream &operator<<(std::ostream &out, const WatchedCamera &c) { return out << c.name; }

class WatchedPlay : public ::testing::TestWithParam<WatchedCamera> {
protected:
    void SetUp() override { PictureWatch::setNoPictureInterval(kIntervalMs); }
    void TearDown() override { PictureWatch::setNoPictureInterval(0); }
    // Above the two seconds libVLC's statistics may take to count the first
    // pictures of a play, below half the clip.
    static constexpr int kIntervalMs = 4000;
};

} // namespace

TEST_P(WatchedPlay, StallsOnlyWhenNoPictureIsShown)
{
    standin::rtsp::ScriptedRtspServer silent;
    ASSERT_TRUE(silent.start());
    // A clip three times what is watched: a player that falls behind on a
    // loaded machine still watches two intervals before the clip ends.
    const QString url = GetParam().sendsPictures ? sharedClipServer(3 * 2 * kIntervalMs / 1000, false).url() : silent.url();
    ShownView view;
    auto player = std::make_unique<VLCMediaPlayer>(&view);
    PictureWatch watch(player.get());
    bool stalled = false;
    QObject::connect(&watch, &PictureWatch::stalled, [&] { stalled = true; });
    ASSERT_TRUE(playOverTcp(*player, url));
    watch.start();
    if (GetParam().sendsPictures) {
        // Twice the interval of the clip played, pictures all the way.
        EXPECT_TRUE(testsupport::waitUntil([&] { return stalled || player->time().intValue() >= 2 * kIntervalMs; }));
        EXPECT_FALSE(stalled);
        EXPECT_TRUE(watch.isRunning());
    } else {
        EXPECT_TRUE(testsupport::waitUntil([&] { return stalled; }));
        EXPECT_TRUE(watch.hasStalled());
    }
    player->stop();
    player.reset();
    // Nothing of the library draws into the view once it goes.
    EXPECT_TRUE(sinkHeldBy(view, 2));
}

INSTANTIATE_TEST_SUITE_P(Cameras, WatchedPlay,
                         ::testing::Values(WatchedCamera{"Playing", true}, WatchedCamera{"SilentAfterPlay", false}),
                         [](const auto &info) { return std::string(info.param.name); });
