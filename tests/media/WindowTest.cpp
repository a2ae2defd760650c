// On a window system with native windows (X11, here a virtual X server), the
// library draws into the view's own window: pictures reach the screen without
// passing through the program.
#include "EndOfProgramRun.h"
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

// A player's output in a window still closing when the bound of the
// application's end has passed: the process ends there, with the status main
// gave, rather than let the window system (and its driver) go under the
// output. The child's output never closes; the application would go next.
TEST(NativeWindow, TheProgramEndsBeforeTheWindowSystemUnderAnOutputStillClosing)
{
    if (!VideoSurface::nativeWindowsAvailable())
        GTEST_SKIP() << "no native windows on " << QGuiApplication::platformName().toStdString();
    const ChildEnd end = runEndOfProgramChild("endless-stop-in-window", sharedClipServer(10, false).url());
    const std::string output = end.output.toStdString();
    ASSERT_TRUE(end.ended) << output;
    EXPECT_EQ(end.status, QProcess::NormalExit) << output;
    EXPECT_EQ(end.code, 5) << "the status main gave\n" << output;
    EXPECT_FALSE(end.output.contains(QStringLiteral("ended"))) << "the application went first\n" << output;
}
