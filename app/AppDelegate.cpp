/*
 * Builds the application's window hierarchy at launch: a window with a patterned background shows
 * a root navigation stack whose one screen is the tab bar. The tab bar in turn holds four tab
 * screens, each in its own navigation stack with its bar hidden. Two callbacks go to the platform:
 * one hides the tab bar, and one presents screens over the root stack. The map manager lives in a
 * file-level pointer that the static accessor returns. The destructor removes both callbacks
 * before the window goes.
 */
#include "AppDelegate.h"

#include "platform/uikit/UIApplication.h"
#include "player/VLCMediaPlayer.h"
#include "platform/uikit/UIImage.h"
#include "screens/HomeViewController.h"
#include "screens/LuKuanViewController.h"
#include "screens/MoreViewController.h"
#include "screens/TraveViewController.h"

using platform::NavigationController;
using platform::UIImage;
using platform::ViewController;

namespace {
// Set by the constructor. The destructor clears it only while it still points at that object, so
// an older delegate destroyed late leaves a newer one in place.
AppDelegate *g_shared = nullptr;
// Created in application(), so mapManager() returns nullptr before launch. As a namespace-scope
// static it outlives a delegate declared in main.
std::unique_ptr<platform::MapManager> g_mapManager;
} // namespace

AppDelegate::AppDelegate()
{
    g_shared = this;
}

AppDelegate::~AppDelegate()
{
    // The players go before the windows they draw into, and their control
    // threads end (or are left, after a bound) while the window system is
    // still there. Then the window: its widgets include every screen's view.
    VLCMediaPlayer::releaseAll();
    // Both callbacks are cleared before the window goes, since the presenter captured `this` and
    // would otherwise reach a destroyed delegate.
    platform::UIApplication::setTabBarHider(nullptr);
    platform::UIApplication::setRootPresenter(nullptr);
    window_.reset();
    navController_.reset();
    if (g_shared == this)
        g_shared = nullptr;
}

AppDelegate *AppDelegate::shared()
{
    return g_shared;
}

platform::MapManager *AppDelegate::mapManager()
{
    return g_mapManager.get();
}

bool AppDelegate::application()
{
    window_ = std::make_unique<platform::UIWindow>(platform::UIWindow::mainScreenBounds());
    window_->setBackgroundPattern(UIImage::imageNamed(QStringLiteral("Default.png")));

    tabViewInit();

    // The tab bar becomes the root stack's only screen. The root's bar is hidden, so only the tab
    // screens' own content shows.
    navController_ = std::make_unique<NavigationController>(tabView_);
    navController_->setNavigationBarHidden(true);
    // A QPointer copy makes the hider do nothing once the tab bar is deleted. The holder check
    // covers the time before the bar's first appearance, when tabBarHolder() is nullptr.
    QPointer<GTabBar> tabs = tabView_;
    platform::UIApplication::setTabBarHider([tabs](bool hidden) {
        if (tabs && tabs->tabBarHolder())
            tabs->tabBarHolder()->setHidden(hidden);
    });
    // Screens present the player and the map through the platform, which asks
    // this object: over the root stack, whatever tab or pushed screen asks.
    platform::UIApplication::setRootPresenter(
        [this](ViewController *controller, bool animated) { presentModalViewController(controller, animated); });

    g_mapManager = std::make_unique<platform::MapManager>();
    g_mapManager->start();

    window_->addSubviewOfController(navController_.get());
    window_->makeKeyAndVisible();
    return true;
}

// Item i and stack i belong to the same tab by position. The items sit in one row at x 27, 98, 168
// and 237, each 50 by 60.
void AppDelegate::tabViewInit()
{
    struct Tab {
        QRect frame;
        const char *normal;
        const char *selected;
    };
    static const Tab tabs[] = {
        {{27, 0, 50, 60}, "bnt1_a.png", "bnt1_b.png"},
        {{98, 0, 50, 60}, "bnt2_a.png", "bnt2_b.png"},
        {{168, 0, 50, 60}, "bnt3_a.png", "bnt3_b.png"},
        {{237, 0, 50, 60}, "bnt4_a.png", "bnt4_b.png"},
    };
    QList<GTabTabItem *> items;
    for (const Tab &tab : tabs)
        items.append(new GTabTabItem(tab.frame, QString::fromLatin1(tab.normal), QString::fromLatin1(tab.selected)));

    const QList<ViewController *> screens = {new HomeViewController, new LuKuanViewController,
                                             new TraveViewController, new MoreViewController};
    QList<ViewController *> stacks;
    for (ViewController *screen : screens) {
        // Left without a parent here; the tab bar's constructor reparents each stack to itself.
        auto *nav = new NavigationController(screen);
        nav->setNavigationBarHidden(true);
        stacks.append(nav);
    }
    tabView_ = new GTabBar(stacks, items, 0);
}

// Goes to the root stack, so the presented screen covers the tab bar too. It needs application()
// to have run, since navController_ is null before then.
void AppDelegate::presentModalViewController(ViewController *controller, bool animated)
{
    navController_->presentModalViewController(controller, animated);
}
