// A view reused by a second player while the first still holds it (a screen
// that plays again in the same view): the first player's release, which runs
// later on its own control thread, lets go of what tied that player alone.
// The second keeps drawing into the view and its pictures are counted, in the
// frame sink and, on an X server, in the view's own window.
#include "PlayerTestSupport.h"

#include <memory>

using namespace mediatest;

TEST(SharedView, TheFirstPlayersReleaseLeavesTheSecondPlayersPictures)
{
    auto &server = sharedClipServer(10, false);
    ShownView view;
    auto first = std::make_unique<VLCMediaPlayer>(&view);
    auto second = std::make_unique<VLCMediaPlayer>(&view);
    first.reset();
    ASSERT_TRUE(sinkHeldBy(view, 3)) << "the first player's release ran";

    ASSERT_TRUE(playOverTcp(*second, server.url()));
    // A window counts each output's first picture; the sink every new one.
    const int pictures = view.frameSink()->drawsIntoWindow() ? 1 : 3;
    EXPECT_TRUE(testsupport::waitUntil([&] { return view.frameSink()->frameCount() >= pictures; }))
        << "pictures counted: " << view.frameSink()->frameCount();
    second->stop();
    second.reset();
    // Nothing of the library draws into the view once it goes.
    EXPECT_TRUE(sinkHeldBy(view, 2));
}
