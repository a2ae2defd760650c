// How a picture reaches the screen through the frame sink: converted on the
// video output's thread as it arrives, at the size the view shows it, so that
// the main thread only takes the finished image to paint. Through real libVLC
// and our RTSP access against GStreamer's RTSP server.
#include "PlayerTestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include <mutex>
#include <vector>

using namespace mediatest;

namespace {

// What the sink's listener saw, on the thread that told it of each picture.
struct Told {
    bool onMainThread;
    QSize painted;
};

} // namespace

TEST(PaintedPicture, IsMadeOnTheVideoOutputsThreadAtTheViewsSize)
{
    auto &server = sharedClipServer(10, false);
    ShownView view;
    VLCMediaPlayer player(&view);
    auto sink = view.frameSink();
    std::mutex mutex;
    std::vector<Told> told;
    QThread *mainThread = QThread::currentThread();
    sink->setFrameListener([&] {
        const Told t{QThread::currentThread() == mainThread, sink->paintedPicture().size()};
        std::lock_guard lock(mutex);
        told.push_back(t);
    });
    const auto toldCount = [&] {
        std::lock_guard lock(mutex);
        return told.size();
    };
    ASSERT_TRUE(playOverTcp(player, server.url()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return toldCount() >= 3; }));
    // The clip's 640x480, fitted into the view; then into its new size.
    const size_t before = toldCount();
    view.resize(160, 100);
    ASSERT_TRUE(testsupport::waitUntil([&] { return toldCount() >= before + 3; }));
    player.stop();
    sink->setFrameListener({});

    std::lock_guard lock(mutex);
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_FALSE(told[i].onMainThread) << "picture " << i;
        if (i < before) {
            EXPECT_EQ(told[i].painted, QSize(320, 240)) << "picture " << i;
        }
    }
    // The view was resized while a picture may have been on its way.
    EXPECT_EQ(told.back().painted, QSize(133, 100));
}

// The paint draws the picture the sink finished: the same image every paint
// until the next picture, the one the sink's own inspection gives fitted.
TEST(PaintedPicture, APaintTakesTheFinishedImage)
{
    auto &server = sharedClipServer(10, false);
    ShownView view;
    auto player = std::make_unique<VLCMediaPlayer>(&view);
    auto sink = view.frameSink();
    ASSERT_TRUE(playOverTcp(*player, server.url()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sink->frameCount() >= 3; }));
    // No new picture once the player's release has run.
    player->stop();
    player.reset();
    ASSERT_TRUE(sinkHeldBy(view, 3));

    const QImage painted = sink->paintedPicture();
    ASSERT_EQ(painted.size(), QSize(320, 240));
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(sink->paintedPicture().cacheKey(), painted.cacheKey()) << "the paint made no image of its own";
    EXPECT_EQ(shown, painted);
    EXPECT_EQ(sink->lastFrameFitted(view.size()), painted);
}
