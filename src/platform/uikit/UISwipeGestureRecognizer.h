#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

#include <QElapsedTimer>

namespace platform {

// A quick stroke of one finger in one direction: the release lies at least
// kMinimumDistance points from the press along the direction, the stroke keeps
// mostly to that axis, and it takes no longer than kMaximumDuration.
class UISwipeGestureRecognizer : public UIGestureRecognizer {
    Q_OBJECT
public:
    enum Direction { Right = 1, Left = 2, Up = 4, Down = 8 };

    explicit UISwipeGestureRecognizer(QWidget *view, Direction direction = Right);

    Direction direction() const { return direction_; }
    void setDirection(Direction direction) { direction_ = direction; }

    static constexpr int kMinimumDistance = 40;
    static constexpr int kMaximumDuration = 1000;

protected:
    void touchBegan(const QPoint &pos) override;
    void touchMoved(const QPoint &pos) override {}
    void touchEnded(const QPoint &pos) override;
    void reset() override { pressed_ = false; }

private:
    Direction direction_;
    bool pressed_ = false;
    QPoint start_;
    QElapsedTimer clock_;
};

} // namespace platform
