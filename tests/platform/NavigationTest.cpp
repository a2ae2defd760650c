/*
 * Checks the appearance events a navigation stack sends its screens when its window is shown, when
 * screens are pushed, popped or popped to the root, and when screens are presented modally and
 * dismissed. Each LoggingScreen appends "name:event" to a shared list, and each test compares that
 * list with the expected order. In the expected lists, events sent by a call that passed true for
 * animation end in an asterisk. Screens that were popped or dismissed are watched through
 * QPointer, and the test checks them after the posted deferred deletes are delivered.
 */
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "support/AppearanceLog.h"
#include "support/TempDocuments.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using platform::NavigationController;
using platform::UIWindow;
using testsupport::LoggingScreen;

namespace {

// A window showing a navigation stack with a root screen "A"; the log starts empty.
struct Stack {
    // Shared by the screens that a test pushes or presents, so a single list records the order
    // across all of them.
    QStringList log;
    LoggingScreen *root = new LoggingScreen("A", &log);
    NavigationController nav{root};
    UIWindow window{UIWindow::mainScreenBounds()};
    Stack()
    {
        window.addSubviewOfController(&nav);
        window.makeKeyAndVisible();
        // Drops the load and appear events from showing the window, so a test sees only the events
        // of the calls it makes.
        log.clear();
    }
};

} // namespace

TEST(NavigationTest, ShowingTheWindowSendsAppearanceToTheTopScreen)
{
    QStringList log;
    auto *root = new LoggingScreen("A", &log);
    NavigationController nav(root);
    UIWindow window(UIWindow::mainScreenBounds());
    window.addSubviewOfController(&nav);
    window.makeKeyAndVisible();
    // The root loads and receives its appear events only once the window is made key and visible,
    // with load first and didAppear last.
    EXPECT_EQ(log, (QStringList{"A:load", "A:willAppear", "A:didAppear"}));
    EXPECT_TRUE(root->view()->isVisible());
    // With the bar shown, the view starts 44 below the top and is 436 tall: 44 + 436 = 480, the
    // full height the view takes once the bar is hidden.
    EXPECT_EQ(root->view()->geometry(), QRect(0, 44, 320, 436)) << "bar shown by default";
    nav.setNavigationBarHidden(true);
    EXPECT_EQ(root->view()->geometry(), QRect(0, 0, 320, 480));
}

TEST(NavigationTest, PushAndPopSendTheEventsToTheOutgoingAndIncomingScreens)
{
    Stack s;
    // QPointer turns null when the screen is deleted, which is how the release after the pop is
    // observed.
    QPointer<LoggingScreen> b = new LoggingScreen("B", &s.log);
    s.nav.pushViewController(b, true);
    // The pushed screen loads before any event is sent. The outgoing willDisappear comes before
    // the incoming willAppear, and both did events come after.
    EXPECT_EQ(s.log, (QStringList{"B:load", "A:willDisappear*", "B:willAppear*", "A:didDisappear*", "B:didAppear*"}));
    EXPECT_EQ(s.nav.topViewController(), b.data());
    EXPECT_EQ(b->navigationController(), &s.nav);
    EXPECT_TRUE(b->view()->isVisible());
    EXPECT_FALSE(s.root->view()->isVisible());

    s.log.clear();
    EXPECT_EQ(s.nav.popViewControllerAnimated(false), b.data());
    EXPECT_EQ(s.log, (QStringList{"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
    EXPECT_TRUE(s.root->view()->isVisible());
    // The popped screen is released by a deferred delete. Delivering the posted DeferredDelete
    // events now makes the release happen before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull()) << "a popped screen is released";

    s.log.clear();
    // A pop with only the root on the stack returns nullptr and sends no events.
    EXPECT_EQ(s.nav.popViewControllerAnimated(false), nullptr) << "the root is never popped";
    EXPECT_TRUE(s.log.isEmpty());
}

TEST(NavigationTest, PopToRootSkipsTheScreensBetween)
{
    Stack s;
    s.nav.pushViewController(new LoggingScreen("B", &s.log), false);
    s.nav.pushViewController(new LoggingScreen("C", &s.log), false);
    s.log.clear();
    // B, in the middle, receives no events; only the top screen C and the root A do.
    s.nav.popToRootViewControllerAnimated(false);
    EXPECT_EQ(s.log, (QStringList{"C:willDisappear", "A:willAppear", "C:didDisappear", "A:didAppear"}));
    EXPECT_EQ(s.nav.viewControllers().size(), 1);
}

TEST(NavigationTest, ModalPresentationCoversTheWindowAndMirrorsOnDismissal)
{
    Stack s;
    QPointer<LoggingScreen> modal = new LoggingScreen("M", &s.log);
    s.nav.presentModalViewController(modal, true);
    // The stack forwards its own events to its top screen.
    EXPECT_EQ(s.log, (QStringList{"M:load", "A:willDisappear*", "M:willAppear*", "A:didDisappear*", "M:didAppear*"}));
    // The modal view is a child of the window itself rather than of the stack, and it fills the
    // whole window.
    EXPECT_EQ(modal->view()->parentWidget(), &s.window);
    EXPECT_EQ(modal->view()->geometry(), s.window.rect());
    EXPECT_EQ(s.nav.presentedViewController(), modal.data());

    // Presenting again goes over the screen on top.
    QPointer<LoggingScreen> second = new LoggingScreen("N", &s.log);
    s.nav.presentModalViewController(second, false);
    // The second presentation goes over M, so N becomes M's presented screen and not the stack's.
    EXPECT_EQ(modal->presentedViewController(), second.data());

    s.log.clear();
    // Dismissing from the presented screen asks its presenter.
    modal->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(s.log, (QStringList{"N:willDisappear", "M:willAppear", "N:didDisappear", "M:didAppear"}));
    s.log.clear();
    // M now has nothing presented, so the same call goes to its presenter and dismisses M,
    // bringing back A.
    modal->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(s.log, (QStringList{"M:willDisappear", "A:willAppear", "M:didDisappear", "A:didAppear"}));
    EXPECT_EQ(s.nav.presentedViewController(), nullptr);
    // Both dismissed screens are released through deferred deletes, which these delivered events
    // carry out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(modal.isNull());
    EXPECT_TRUE(second.isNull());

    s.log.clear();
    s.nav.dismissModalViewControllerAnimated(false);
    EXPECT_TRUE(s.log.isEmpty()) << "nothing presented, nothing happens";
}
