/*
 * Shared machinery of a dimmed overlay with buttons. Each button made by addButton reports its
 * index to the subclass's tapButton, and showOnTop remembers the focused widget before raising the
 * layer. A close is meant to run as beginClose, then restoreFocus, then endClose. The closed_ flag
 * lets only the first answer through, and endClose schedules the deletion before it runs the
 * completion.
 */
#include "platform/uikit/ButtonOverlay.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace platform {

ButtonOverlay::ButtonOverlay(const QString &title, int dim) : title_(title), dim_(dim)
{
    // Closing the widget by any path also deletes it, beside the deleteLater that endClose
    // schedules.
    setAttribute(Qt::WA_DeleteOnClose);
}

ButtonOverlay::~ButtonOverlay() = default;

QPushButton *ButtonOverlay::addButton(int index, QWidget *box)
{
    auto *button = new QPushButton(buttons_[index], box);
    // The index is captured by value, so each button reports its own position in buttons_.
    connect(button, &QPushButton::clicked, this, [this, index] { tapButton(index); });
    buttonWidgets_.append(button);
    return button;
}

void ButtonOverlay::showOnTop(int focusIndex)
{
    focusBefore_ = QApplication::focusWidget();
    QWidget::show();
    raise();
    buttonWidgets_.focus(focusIndex);
}

void ButtonOverlay::answerLater(int index)
{
    QPointer<ButtonOverlay> self(this);
    // A zero-length single shot runs on a later turn of the event loop, after the caller has
    // returned.
    QTimer::singleShot(0, this, [self, index] {
        if (self)
            self->takeAnswer(index);
    });
}

bool ButtonOverlay::beginClose(std::optional<int> index)
{
    // A second tap, or a test answer arriving while a close is under way, is ignored here.
    if (closed_)
        return false;
    closed_ = true;
    if (index && clickedButtonAtIndex)
        clickedButtonAtIndex(*index);
    return true;
}

void ButtonOverlay::restoreFocus()
{
    if (focusBefore_ && focusBefore_->isVisible())
        focusBefore_->setFocus(Qt::OtherFocusReason);
}

void ButtonOverlay::endClose(std::optional<int> index, const std::function<void()> &without)
{
    // Copies: what runs next may delete the overlay.
    auto done = completion;
    auto none = without;
    // deleteLater only queues the deletion for the event loop, so the callbacks below still run
    // with the object alive.
    deleteLater();
    if (index && done)
        done(*index);
    else if (!index && none)
        none();
}

bool ButtonOverlay::focusNextPrevChild(bool next)
{
    // The focus goes round the buttons, never to the screen under the overlay.
    return buttonWidgets_.moveFocus(next);
}

void ButtonOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // dim_ is an alpha from 0 to 255: for example 128 lays black at about half opacity over the
    // window beneath.
    painter.fillRect(rect(), QColor(0, 0, 0, dim_));
}

} // namespace platform
