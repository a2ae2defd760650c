/*
 * Installs one filter object on the root view and on every descendant that exists at install time,
 * leaving out the search bar and any QLineEdit. Any mouse press then makes the search bar resign
 * first responder, and the filter is parented to the root view.
 */
#include "screens/KeyboardDismissal.h"

#include "platform/uikit/UISearchBar.h"

#include <QEvent>
#include <QWidget>

KeyboardDismissal::KeyboardDismissal(QWidget *root, platform::UISearchBar *searchBar)
    : QObject(root), searchBar_(searchBar)
{
}

void KeyboardDismissal::install(QWidget *root, platform::UISearchBar *searchBar)
{
    if (!root || !searchBar)
        return;
    auto *filter = new KeyboardDismissal(root, searchBar);
    root->installEventFilter(filter);
    // Only widgets present now are watched; views added later are not.
    for (QWidget *w : root->findChildren<QWidget *>())
        if (!qobject_cast<platform::UISearchBar *>(w) && !w->inherits("QLineEdit"))
            w->installEventFilter(filter);
}

bool KeyboardDismissal::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && searchBar_)
        searchBar_->resignFirstResponder();
    // Returning false lets the press reach its widget as usual, so taps still work while the
    // keyboard goes away.
    return false;
}
