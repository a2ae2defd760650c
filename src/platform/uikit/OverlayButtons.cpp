/*
 * Cycles keyboard focus through an overlay's buttons, which are held as QPointers so a deleted
 * button is skipped rather than left dangling.
 */
#include "platform/uikit/OverlayButtons.h"

#include <QApplication>

namespace platform {

int OverlayButtons::focused() const
{
    const QWidget *now = QApplication::focusWidget();
    for (int i = 0; i < buttons_.size(); ++i)
        if (now && buttons_[i] == now)
            return i;
    return -1;
}

void OverlayButtons::focus(int index) const
{
    if (index >= 0 && index < buttons_.size() && buttons_[index])
        buttons_[index]->setFocus(Qt::OtherFocusReason);
}

bool OverlayButtons::moveFocus(bool next) const
{
    if (buttons_.isEmpty())
        return false;
    const int count = int(buttons_.size());
    const int at = focused();
    // Example with 3 buttons: from 0, next gives 1 and previous gives (0+2)%3 = 2; with focus
    // outside the buttons, either direction goes to 0.
    const int to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    if (buttons_[to])
        buttons_[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace platform
