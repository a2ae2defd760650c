/*
 * Decides at release whether one press-to-release stroke is a swipe in the set direction, and
 * emits recognized or failed. touchBegan records the start point and starts the clock; moves are
 * ignored.
 */
#include "platform/uikit/UISwipeGestureRecognizer.h"

#include <cstdlib>

namespace platform {

UISwipeGestureRecognizer::UISwipeGestureRecognizer(QWidget *view, Direction direction)
    : UIGestureRecognizer(view), direction_(direction)
{
}

void UISwipeGestureRecognizer::touchBegan(const QPoint &pos)
{
    pressed_ = true;
    start_ = pos;
    clock_.start();
}

void UISwipeGestureRecognizer::touchEnded(const QPoint &pos)
{
    if (!pressed_)
        return;
    pressed_ = false;
    // Left, pressed at (100,50) and released at (40,70): along = 60 and across = 20. Since 20·2 ≤
    // 60 and 60 ≥ 40, this is a swipe if it took at most a second.
    const QPoint d = pos - start_;
    int along = 0;
    int across = 0;
    switch (direction_) {
    case Right: along = d.x(); across = d.y(); break;
    case Left: along = -d.x(); across = d.y(); break;
    case Down: along = d.y(); across = d.x(); break;
    case Up: along = -d.y(); across = d.x(); break;
    }
    // A diagonal stroke is no swipe: it must keep within about 27 degrees of its axis.
    const bool swiped = along >= kMinimumDistance && std::abs(across) * 2 <= along
                        && clock_.elapsed() <= kMaximumDuration;
    if (swiped)
        emit recognized(this);
    else
        emit failed(this);
}

} // namespace platform
