/*
 * Hides or shows the "tabBarHolder" widget in the screen's window, reached through its navigation
 * stack's view if it has one. A null screen or a missing holder does nothing.
 */
#include "screens/TabBarHolder.h"

#include "platform/uikit/NavigationController.h"

void setTabBarHolderHidden(platform::ViewController *screen, bool hidden)
{
    if (!screen)
        return;
    platform::ViewController *stack = screen->navigationController();
    QWidget *window = (stack ? stack->view() : screen->view())->window();
    if (QWidget *holder = window->findChild<QWidget *>(QStringLiteral("tabBarHolder")))
        holder->setHidden(hidden);
}
