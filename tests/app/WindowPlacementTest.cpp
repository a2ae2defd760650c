// The client's window on an X server with a window manager, as a desktop user
// meets it: placed by the manager with its frame (and so its title bar, the
// handle to move and close it) wholly on the screen, at the phone's size, and
// titled with the client's name.
#include "platform/uikit/UIWindow.h"
#include "support/TempDocuments.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

TEST(WindowPlacementTest, TheManagerFramesTheWindowWhollyOnTheScreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on an X server";
    platform::UIWindow window(platform::UIWindow::mainScreenBounds());
    window.makeKeyAndVisible();
    // The manager has framed the window once the frame is larger than it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.frameGeometry().height() > window.height(); }, 20000))
        << "no window manager framed the window";
    const QRect screen = window.screen()->geometry();
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << "frame (" << window.frameGeometry().x() << ", " << window.frameGeometry().y() << ") "
        << window.frameGeometry().width() << " x " << window.frameGeometry().height() << " on a screen of "
        << screen.width() << " x " << screen.height();
    EXPECT_GE(window.geometry().top(), window.frameGeometry().top() + 1) << "the title bar above the window";
    EXPECT_EQ(window.size(), QSize(320, 480));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kelvora"));
}
