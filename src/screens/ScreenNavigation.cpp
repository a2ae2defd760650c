/*
 * Shared helpers that push and pop screens on a navigation stack and connect a screen's table to
 * the screen.
 */
#include "screens/ScreenNavigation.h"

#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UITableView.h"

void pushScreen(platform::ViewController *from, platform::ViewController *screen)
{
    if (platform::NavigationController *nav = from->navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}

void popScreen(platform::ViewController *screen)
{
    if (platform::NavigationController *nav = screen->navigationController())
        nav->popViewControllerAnimated(true);
}

platform::UITableView *takeTable(platform::ViewController *screen, const char *name)
{
    auto *table = screen->outlet<platform::UITableView>(name);
    if (table) {
        table->setDataSource(screen);
        table->setDelegate(screen);
        // Reloading right away makes the table ask the screen for its rows as soon as it is
        // connected.
        table->reloadData();
    }
    return table;
}
