// On a window system with native windows (X11, here a virtual X server), the
// library draws into the view's own window: pictures reach the screen without
// passing through the program.
#include "PlayerTestSupport.h"

#include "platform/media/VideoSurface.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <set>

using namespace mediatest;
using platform::media::VideoSurface;

TEST(NativeWindow, TheLibraryDrawsIntoTheViewsWindow)
{
    if (!VideoSurface::nativeWindowsAvailable())
        GTEST_SKIP() << "no native windows on " << QGuiApplication::platformName().toStdString();
    auto &server = sharedClipServer(10, false);
    VideoSurface view;
    view.resize(320, 240);
    view.show();
    VLCMediaPlayer player(&view);
    player.setTcpMode(1);
    player.setMedia(mediaFor(server.url()));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.frameSink()->firstFrameTime().has_value(); }));
    EXPECT_TRUE(view.testAttribute(Qt::WA_NativeWindow));
    EXPECT_EQ(view.frameSink()->lastFrame(), QImage()) << "no picture passes through the program";

    // What the window shows: the clip's coloured bars.
    std::set<QRgb> colours;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QImage shot = view.screen()->grabWindow(view.winId()).toImage();
        colours.clear();
        for (int y = 0; y < shot.height(); y += 8)
            for (int x = 0; x < shot.width(); x += 8)
                colours.insert(shot.pixel(x, y));
        return colours.size() > 8;
    })) << "colours on screen: " << colours.size();
    player.stop();
}
