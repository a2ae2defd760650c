/*
 * Tests GTabBar, a controller that holds one navigation stack and one GTabTabItem per tab. It
 * picks its launch tab from a stored key, builds its bar holder once on its first appearance,
 * switches to and stores the tab whose item is clicked, and forwards appearance events to the
 * visible tab's top screen. TabBarFixture builds four logging screens into stacks and items, wraps
 * the bar in a root stack with a hidden bar and shows that stack in a window. The logging screens
 * append "name:event" entries to one shared list, which the tests compare.
 */
#include "GTabBar.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIWindow.h"
#include "support/AppearanceLog.h"
#include "support/TempDocuments.h"

#include <gtest/gtest.h>

using platform::NavigationController;
using platform::UIWindow;
using platform::UserDefaults;
using testsupport::LoggingScreen;

namespace {

// Four tabs of logging screens in a tab bar, itself in a root stack in a window.
struct TabBarFixture {
    // Declared first so it is destroyed last, after root and window, which hold the screens that
    // append to it.
    QStringList log;
    QList<LoggingScreen *> screens;
    GTabBar *bar = nullptr;
    std::unique_ptr<NavigationController> root;
    // Sized from the main screen bounds, the same size the app's window uses.
    UIWindow window{UIWindow::mainScreenBounds()};

    // The order matters: the bar needs its stacks and items, the root stack wraps the bar, and
    // showing the window gives the bar its first appearance, which builds the holder.
    void launch()
    {
        QList<platform::ViewController *> stacks;
        QList<GTabTabItem *> items;
        for (int i = 0; i < 4; ++i) {
            screens.append(new LoggingScreen(QString::number(i), &log));
            auto *nav = new NavigationController(screens.last());
            nav->setNavigationBarHidden(true);
            stacks.append(nav);
            // Item rectangles start at x = 27, 97, 167 and 237, each 50×60; all four share the
            // first tab's images.
            items.append(new GTabTabItem(QRect(27 + 70 * i, 0, 50, 60), "bnt1_a.png", "bnt1_b.png"));
        }
        // The third argument is the given tab, which a stored key can replace (see the first
        // test).
        bar = new GTabBar(stacks, items, 0);
        root = std::make_unique<NavigationController>(bar);
        root->setNavigationBarHidden(true);
        window.addSubviewOfController(root.get());
        window.makeKeyAndVisible();
    }
    // One on/off flag per item, in the bar's item order.
    QList<bool> itemsOn() const
    {
        QList<bool> on;
        for (GTabTabItem *item : bar->tabItemsArray())
            on.append(item->isOn());
        return on;
    }
};

class TabBarTest : public testsupport::DocumentsTest {};

} // namespace

TEST_F(TabBarTest, StoredTabDecidesTheFirstTab)
{
    struct Case {
        std::optional<qint64> stored;
        int expected;
    };
    // Absent or 0 keeps the given tab; a stored tab outside the four opens tab 0.
    for (const Case &c : {Case{std::nullopt, 0}, Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{4, 0}, Case{-1, 0}}) {
        // A fresh documents folder per case, so a key stored by one case never reaches the next;
        // the absent case depends on this.
        testsupport::TempDocuments fresh;
        if (c.stored)
            UserDefaults::setInteger(GTabBar::kSelectedTabKey, *c.stored);
        TabBarFixture f;
        f.launch();
        SCOPED_TRACE(c.stored ? QString::number(*c.stored).toStdString() : std::string("absent"));
        EXPECT_EQ(f.bar->visibleTab(), c.expected);
        // At launch the launch tab and the visible tab are the same.
        EXPECT_EQ(f.bar->initTab(), c.expected);
        QList<bool> expectedOn{false, false, false, false};
        // Exactly one item, the expected one, is on.
        expectedOn[c.expected] = true;
        EXPECT_EQ(f.itemsOn(), expectedOn);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.bar->tabItemsArray()[i]->isSelected(), i == c.expected);
    }
}

TEST_F(TabBarTest, BarIsBuiltOnceOnTheFirstAppearance)
{
    TabBarFixture f;
    f.launch();
    QWidget *holder = f.bar->tabBarHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->geometry(), QRect(0, 400, 320, 460));
    const int children = holder->children().size();
    // Two more appearances must not rebuild anything: the holder pointer, its child count and the
    // single widget named "tabBarHolder" all stay the same.
    f.bar->viewDidAppear(false);
    f.bar->viewDidAppear(false);
    EXPECT_EQ(f.bar->tabBarHolder(), holder);
    EXPECT_EQ(holder->children().size(), children);
    EXPECT_EQ(f.bar->view()->findChildren<QWidget *>("tabBarHolder").size(), 1);
}

TEST_F(TabBarTest, TappingAnItemShowsItsTabAndRemembersIt)
{
    TabBarFixture f;
    f.launch();
    // The launch's own events are cleared, so the log holds only what the click causes.
    f.log.clear();
    f.bar->tabItemsArray()[3]->click();
    EXPECT_EQ(f.bar->visibleTab(), 3);
    EXPECT_EQ(f.itemsOn(), (QList<bool>{false, false, false, true}));
    EXPECT_EQ(UserDefaults::integer(GTabBar::kSelectedTabKey), 3);
    EXPECT_EQ(f.log, QStringList{"3:willAppear"}) << "the tab screens were loaded when the bar was built";
    // The tabs left behind are hidden or no longer visible.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(f.screens[i]->view()->isHidden() || !f.screens[i]->view()->isVisible());

    // The same item again: stays on, its screen hears will-appear again.
    f.log.clear();
    f.bar->tabItemsArray()[3]->click();
    EXPECT_EQ(f.log, QStringList{"3:willAppear"});
    EXPECT_EQ(f.bar->visibleTab(), 3);
    EXPECT_EQ(f.bar->initTab(), 0) << "choosing a tab does not change the launch tab";
}

TEST_F(TabBarTest, ForwardedAppearanceReachesTheVisibleTabsTopScreen)
{
    TabBarFixture f;
    f.launch();
    // Tab 2 is shown and a second screen is pushed on its stack, so the visible tab's top screen
    // is "2b", not the tab's root.
    f.bar->tabItemsArray()[2]->click();
    auto *pushed = new LoggingScreen("2b", &f.log);
    qobject_cast<NavigationController *>(f.bar->tabViewControllers()[2])->pushViewController(pushed, false);

    f.log.clear();
    auto *modal = new LoggingScreen("player", &f.log);
    // Per the expected log, the bar forwards will-disappear to 2b before the modal's will-appear
    // and, on dismissal, will-appear to 2b before the modal's did-disappear; 2b hears no
    // did-events here.
    f.root->presentModalViewController(modal, true);
    modal->dismissModalViewControllerAnimated(true);
    EXPECT_EQ(f.log, (QStringList{"player:load", "2b:willDisappear*", "player:willAppear*", "player:didAppear*",
                                  "player:willDisappear*", "2b:willAppear*", "player:didDisappear*"}));
}

TEST_F(TabBarTest, EventsBeforeTheBarExistAreDropped)
{
    QStringList log;
    auto *screen = new LoggingScreen("0", &log);
    // This bar is never placed in a window and never receives viewDidAppear, so its holder is
    // never built.
    GTabBar bar({new NavigationController(screen)}, {new GTabTabItem(QRect(), "a", "b")}, 0);
    bar.viewWillAppear(false);
    bar.viewWillDisappear(false);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(bar.tabBarHolder(), nullptr);
}

TEST_F(TabBarTest, HidingTheHolderHidesTheWholeBar)
{
    TabBarFixture f;
    f.launch();
    // The items have no visibility of their own here; they follow the holder's.
    f.bar->tabBarHolder()->hide();
    for (GTabTabItem *item : f.bar->tabItemsArray())
        EXPECT_FALSE(item->isVisible());
    f.bar->tabBarHolder()->show();
    for (GTabTabItem *item : f.bar->tabItemsArray())
        EXPECT_TRUE(item->isVisible());
}
