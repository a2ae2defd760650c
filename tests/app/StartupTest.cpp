/*
 * Checks the application's launch through AppDelegate and what it leaves on screen. The first test
 * follows the launch into a visible 320×480 window whose root stack, with its bar hidden, holds
 * the tab view; the tab view holds four tab stacks, and each top screen is loaded from an
 * interface file named after its class, while a started map manager sits beside them. The second
 * test checks where modal screens land with and without a delegate. The third stores a tab index
 * in user defaults before launch and checks both the tab shown and the item images the bar draws.
 */
#include "AppDelegate.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "screens/TraveViewController.h"
#include "support/TempDocuments.h"

#include <gtest/gtest.h>

using platform::NavigationController;
using platform::UserDefaults;

class StartupTest : public testsupport::DocumentsTest {};

TEST_F(StartupTest, LaunchBuildsTheWindowHierarchy)
{
    AppDelegate delegate;
    // application() performs the launch; it is asserted because every later line dereferences the
    // window and controllers it builds.
    ASSERT_TRUE(delegate.application());
    // Launching registers this instance as the shared delegate.
    EXPECT_EQ(AppDelegate::shared(), &delegate);
    ASSERT_NE(delegate.window(), nullptr);
    EXPECT_EQ(delegate.window()->size(), QSize(320, 480));
    EXPECT_TRUE(delegate.window()->isVisible());
    EXPECT_TRUE(delegate.navController()->isNavigationBarHidden());
    // The tab view is the root stack's only screen; nothing is pushed over it at launch.
    EXPECT_EQ(delegate.navController()->topViewController(), delegate.tabView());
    ASSERT_NE(AppDelegate::mapManager(), nullptr);
    EXPECT_TRUE(AppDelegate::mapManager()->isStarted());

    const auto tabs = delegate.tabView()->tabViewControllers();
    ASSERT_EQ(tabs.size(), 4);
    const QStringList names{"HomeViewController", "LuKuanViewController", "TraveViewController", "MoreViewController"};
    // Each tab must be its own navigation stack with a hidden bar, and its top screen's class name
    // and nib name must be equal, so each screen comes from the interface file of its own name.
    for (int i = 0; i < 4; ++i) {
        auto *nav = qobject_cast<NavigationController *>(tabs[i]);
        ASSERT_NE(nav, nullptr);
        EXPECT_TRUE(nav->isNavigationBarHidden());
        EXPECT_EQ(nav->topViewController()->metaObject()->className(), names[i]);
        EXPECT_EQ(nav->topViewController()->nibName(), names[i]);
    }
    // Nothing is stored before this launch, so the first tab is shown.
    EXPECT_EQ(delegate.tabView()->visibleTab(), 0);
}

// What a screen presents over everything goes over the root stack, whichever
// stack the screen is in (or none); without a delegate the platform presents
// over the outermost screen that holds the asking one.
TEST_F(StartupTest, TheDelegatePresentsOverEverything)
{
    {
        // The delegate lives only in this block, so the second half of the test runs with no
        // delegate and exercises the platform's fallback.
        AppDelegate delegate;
        ASSERT_TRUE(delegate.application());
        auto *tab = qobject_cast<NavigationController *>(delegate.tabView()->tabViewControllers().at(1));
        ASSERT_NE(tab, nullptr);
        platform::ViewController loose;
        // Two askers: the top screen of tab 1, nested in a tab stack, and a screen in no stack at
        // all; both must put the modal on the root stack and never on themselves.
        for (platform::ViewController *from : {tab->topViewController(), &loose}) {
            auto *modal = new platform::ViewController;
            platform::UIApplication::presentModalViewController(from, modal, false);
            EXPECT_EQ(delegate.navController()->presentedViewController(), modal);
            EXPECT_EQ(loose.presentedViewController(), nullptr);
            // Dismissing before the next pass frees the root stack's presented slot, so the next
            // check sees only the new modal.
            delegate.navController()->dismissModalViewControllerAnimated(false);
        }
    }
    platform::ViewController outer;
    // outer is inner's parent and so the outermost screen holding the asker, which is where the
    // modal must land.
    auto *inner = new platform::ViewController(QString(), &outer);
    auto *modal = new platform::ViewController;
    platform::UIApplication::presentModalViewController(inner, modal, false);
    EXPECT_EQ(outer.presentedViewController(), modal);
}

TEST_F(StartupTest, ScreenshotShowsTheTabBarWithTheStoredTabSelected)
{
    // Stored before the delegate exists so that launch already reads it.
    UserDefaults::setInteger("SelectedTAB", 2);
    AppDelegate delegate;
    delegate.application();
    EXPECT_EQ(delegate.tabView()->visibleTab(), 2);
    auto *nav = qobject_cast<NavigationController *>(delegate.tabView()->tabViewControllers()[2]);
    EXPECT_NE(qobject_cast<TraveViewController *>(nav->topViewController()), nullptr);
    EXPECT_TRUE(nav->topViewController()->view()->isVisible());

    const QImage shot = platform::renderWidget(delegate.window());
    ASSERT_EQ(shot.size(), QSize(320, 480));
    // The bar alone (screens may lay an alert over the window at launch): its
    // background under the items, the selected item drawn from its selected
    // image and the others from their normal ones.
    const QImage bar = platform::renderWidget(delegate.tabView()->tabBarHolder()).copy(0, 0, 320, 80);
    const QImage barBackground = platform::UIImage::imageNamed("end_back.png");
    ASSERT_FALSE(barBackground.isNull());
    EXPECT_EQ(bar.pixelColor(5, 75), barBackground.pixelColor(5, 75));
    const auto items = delegate.tabView()->tabItemsArray();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->isSelected(), i == 2);
        // For example, i = 2 gives "bnt3_b.png", the selected image, and i = 0 gives "bnt1_a.png",
        // a normal one.
        const QString name = QStringLiteral("bnt%1_%2.png").arg(i + 1).arg(i == 2 ? "b" : "a");
        EXPECT_EQ(items[i]->currentBackgroundImage(), platform::UIImage::imageNamed(name)) << name.toStdString();
    }
    // Two 50×60 regions of the bar must differ, so the selected image really changes the pixels
    // drawn, not only the item state.
    EXPECT_NE(bar.copy(168, 0, 50, 60), bar.copy(27, 0, 50, 60));
    // The screenshot is saved only when the environment variable names a folder.
    if (qEnvironmentVariableIsSet("KELVORA_SCREENSHOT_DIR"))
        shot.save(qEnvironmentVariable("KELVORA_SCREENSHOT_DIR") + "/startup-tab2.png");
}
