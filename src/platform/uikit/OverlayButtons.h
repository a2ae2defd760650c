#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace platform {

// The buttons of an alert or a sheet as the keyboard reaches them: the focus
// goes round them and never to the screen under the overlay.
class OverlayButtons {
public:
    void append(QWidget *button) { buttons_.append(button); }
    bool isEmpty() const { return buttons_.isEmpty(); }

    // The index of the button that has the focus, or -1.
    int focused() const;
    // Gives the button at the index the focus (as the overlay opens).
    void focus(int index) const;
    // Tab, Shift+Tab and the arrows: the next or previous button, round.
    bool moveFocus(bool next) const;

private:
    QList<QPointer<QWidget>> buttons_;
};

} // namespace platform
