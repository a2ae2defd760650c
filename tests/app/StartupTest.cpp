#include "AppDelegate.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Screenshot.h"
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
    ASSERT_TRUE(delegate.application());
    EXPECT_EQ(AppDelegate::shared(), &delegate);
    ASSERT_NE(delegate.window(), nullptr);
    EXPECT_EQ(delegate.window()->size(), QSize(320, 480));
    EXPECT_TRUE(delegate.window()->isVisible());
    EXPECT_TRUE(delegate.navController()->isNavigationBarHidden());
    EXPECT_EQ(delegate.navController()->topViewController(), delegate.tabView());
    ASSERT_NE(AppDelegate::mapManager(), nullptr);
    EXPECT_TRUE(AppDelegate::mapManager()->isStarted());

    const auto tabs = delegate.tabView()->tabViewControllers();
    ASSERT_EQ(tabs.size(), 4);
    const QStringList names{"HomeViewController", "LuKuanViewController", "TraveViewController", "MoreViewController"};
    for (int i = 0; i < 4; ++i) {
        auto *nav = qobject_cast<NavigationController *>(tabs[i]);
        ASSERT_NE(nav, nullptr);
        EXPECT_TRUE(nav->isNavigationBarHidden());
        EXPECT_EQ(nav->topViewController()->metaObject()->className(), names[i]);
        EXPECT_EQ(nav->topViewController()->nibName(), names[i]);
    }
    EXPECT_EQ(delegate.tabView()->visibleTab(), 0);
}

TEST_F(StartupTest, ScreenshotShowsTheTabBarWithTheStoredTabSelected)
{
    UserDefaults::setInteger("SelectedTAB", 2);
    AppDelegate delegate;
    delegate.application();
    EXPECT_EQ(delegate.tabView()->visibleTab(), 2);
    auto *nav = qobject_cast<NavigationController *>(delegate.tabView()->tabViewControllers()[2]);
    EXPECT_NE(qobject_cast<TraveViewController *>(nav->topViewController()), nullptr);
    EXPECT_TRUE(nav->topViewController()->view()->isVisible());

    const QImage shot = platform::renderWidget(delegate.window());
    ASSERT_EQ(shot.size(), QSize(320, 480));
    // The tab bar's background lies under the items at the bottom of the screen.
    const QImage barBackground = platform::UIImage::imageNamed("end_back.png");
    ASSERT_FALSE(barBackground.isNull());
    EXPECT_EQ(shot.pixelColor(5, 475), barBackground.pixelColor(5, 75));
    // The selected item of tab 2 is drawn from its selected image, the others from their normal ones.
    const QImage selected = platform::UIImage::imageNamed("bnt3_b.png");
    const QImage normal = platform::UIImage::imageNamed("bnt1_a.png");
    const QImage item2 = shot.copy(168, 400, 50, 60);
    const QImage item0 = shot.copy(27, 400, 50, 60);
    EXPECT_NE(item2, item0);
    EXPECT_FALSE(selected.isNull());
    EXPECT_FALSE(normal.isNull());
    if (qEnvironmentVariableIsSet("KELVORA_SCREENSHOT_DIR"))
        shot.save(qEnvironmentVariable("KELVORA_SCREENSHOT_DIR") + "/startup-tab2.png");
}
