/*
 * Base class for gesture recognizers. It installs itself as an event filter on its view and turns
 * left-button press, move and release into touchBegan, touchMoved and touchEnded for subclasses.
 * It calls reset when the recognizer is disabled or the view is hidden. tracking_ ensures that
 * moves and the release are only reported after a press was seen.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include <QEvent>
#include <QMouseEvent>

namespace platform {

UIGestureRecognizer::UIGestureRecognizer(QWidget *view) : QObject(view), view_(view)
{
    // With a null view, no filter is installed and no touches are ever reported.
    if (view)
        view->installEventFilter(this);
}

UIGestureRecognizer::~UIGestureRecognizer()
{
    // view_ is a QPointer, so this stays correct if the view has already been destroyed.
    if (view_)
        view_->removeEventFilter(this);
}

void UIGestureRecognizer::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Disabling in the middle of a touch drops it, so the later release does not reach touchEnded.
    if (!enabled) {
        tracking_ = false;
        reset();
    }
}

QList<UIGestureRecognizer *> UIGestureRecognizer::recognizersOf(const QWidget *view)
{
    if (!view)
        return {};
    // Only direct children are returned, so recognizers attached to nested views are not included.
    return view->findChildren<UIGestureRecognizer *>(Qt::FindDirectChildrenOnly);
}

bool UIGestureRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view_.data() || !enabled_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double click counts as a press, so the second tap of a quick pair still begins a touch.
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        tracking_ = true;
        touchBegan(mouse->position().toPoint());
        break;
    }
    case QEvent::MouseMove:
        if (tracking_)
            touchMoved(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!tracking_ || mouse->button() != Qt::LeftButton)
            break;
        tracking_ = false;
        touchEnded(mouse->position().toPoint());
        break;
    }
    case QEvent::Hide:
        tracking_ = false;
        reset();
        break;
    default:
        break;
    }
    // Events are never consumed, whatever the recognizer did.
    return false;
}

} // namespace platform
