/*
 * Scrolls a content widget inside a view by moving it to minus the offset, driven by mouse drags,
 * the wheel and offsets set in code, with optional paging. Every offset change goes through apply,
 * which moves the content and calls the delegate's scrollViewDidScroll, and clamp keeps offsets
 * between zero and content size minus view size. A drag runs beginDrag, moveDrag, endDrag, started
 * from the view's own mouse events or from an event filter on the content and its descendants, so
 * a drag that begins on a button scrolls. Animated moves share one QVariantAnimation.
 * UIPageControl draws page dots and steps one page per click.
 */
#include "platform/uikit/UIScrollView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace platform {

namespace {
// A press must move more than this many points before it becomes a drag; below that, it stays a
// tap for the child view.
constexpr double kDragThreshold = 8;
// A table scrolls this far for each line of a wheel step (its scroll bar's step).
constexpr double kWheelLine = 20;

// How far a wheel event moves the content, in points, as far as a table moves
// for it: the angle (eighths of a degree, 120 a wheel step; touchpads report
// one too) in lines, never more than a page at once. Only a touchpad that
// reports no angle is followed by its pixels.
QPointF wheelTravel(const QWheelEvent *event, const QSize &page)
{
    // One wheel notch reports an angle of 120. With 3 scroll lines, that is 1 × 3 × 20 = 60
    // points. pixelDelta is used only when the angle is zero.
    QPointF travel = event->angleDelta().isNull()
                         ? QPointF(event->pixelDelta())
                         : QPointF(event->angleDelta()) / 120.0 * QApplication::wheelScrollLines() * kWheelLine;
    // Each axis is capped at one page, so a fast spin of 600 points in a view 400 high moves 400.
    travel.setX(std::clamp(travel.x(), -double(page.width()), double(page.width())));
    travel.setY(std::clamp(travel.y(), -double(page.height()), double(page.height())));
    return travel;
}
} // namespace

UIScrollView::UIScrollView(QWidget *parent) : QWidget(parent)
{
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("scrollContent"));
    // The filter on the content sees presses on its empty areas and the ChildAdded events used to
    // watch new subviews.
    content_->installEventFilter(this);
    content_->move(0, 0);
    content_->resize(size());
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(300);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { apply(value.toPointF()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // The dynamic_cast means only a delegate that implements UIScrollViewDelegate is told; any
        // other QObject is ignored.
        if (auto *d = dynamic_cast<UIScrollViewDelegate *>(delegate_.data()))
            d->scrollViewDidEndDecelerating(this);
    });
}

UIScrollView::~UIScrollView()
{
    // The animation is stopped first, so no further valueChanged reaches apply while the view is
    // being torn down.
    animation_->stop();
}

void UIScrollView::addSubview(QWidget *view)
{
    if (!view)
        return;
    // The view is reparented into the content, so it moves with the offset.
    view->setParent(content_);
    view->show();
}

QList<QWidget *> UIScrollView::subviews() const
{
    return content_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

void UIScrollView::setContentSize(const QSizeF &size)
{
    contentSize_ = size;
    // The content widget is never smaller than the view, while contentSize_ keeps the requested
    // size for clamp. For example, 300x1200 in a 320x480 view gives a 320x1200 content widget.
    content_->resize(std::max(width(), int(std::ceil(size.width()))), std::max(height(), int(std::ceil(size.height()))));
}

QPointF UIScrollView::clamp(const QPointF &offset) const
{
    // For example, content 1200 high in a view 480 high allows y from 0 to 720. Content smaller
    // than the view allows only 0.
    const double maxX = std::max(0.0, contentSize_.width() - width());
    const double maxY = std::max(0.0, contentSize_.height() - height());
    return QPointF(std::clamp(offset.x(), 0.0, maxX), std::clamp(offset.y(), 0.0, maxY));
}

void UIScrollView::apply(const QPointF &offset)
{
    offset_ = offset;
    // The content moves by whole pixels, while offset_ keeps the fractional value.
    content_->move(-int(std::lround(offset.x())), -int(std::lround(offset.y())));
    if (auto *d = dynamic_cast<UIScrollViewDelegate *>(delegate_.data()))
        d->scrollViewDidScroll(this);
}

void UIScrollView::setContentOffset(const QPointF &offset, bool animated)
{
    animation_->stop();
    const QPointF target = clamp(offset);
    // When the move is not animated or the view is not visible, it jumps at once. apply still
    // calls scrollViewDidScroll, but scrollViewDidEndDecelerating is not called.
    if (!animated || !isVisible()) {
        apply(target);
        return;
    }
    // When the view is already at the target, no animation runs, so no finished signal follows.
    if (target == offset_)
        return;
    animation_->setStartValue(offset_);
    animation_->setEndValue(target);
    animation_->start();
}

void UIScrollView::scrollRectToVisible(const QRectF &rect, bool animated)
{
    // Each axis moves only as far as needed, and the left or top edge wins when the rect is larger
    // than the view. For example, offset y 0, height 480 and a rect spanning 600 to 650 give y
    // 170.
    QPointF target = offset_;
    if (rect.left() < offset_.x())
        target.setX(rect.left());
    else if (rect.right() > offset_.x() + width())
        target.setX(rect.right() - width());
    if (rect.top() < offset_.y())
        target.setY(rect.top());
    else if (rect.bottom() > offset_.y() + height())
        target.setY(rect.bottom() - height());
    setContentOffset(target, animated);
}

double UIScrollView::lastPage() const
{
    // Pages are view widths. Content 960 wide in 320 gives ceil(3) - 1 = 2, and 1000 wide gives 4
    // - 1 = 3.
    return width() > 0 ? std::max(0.0, std::ceil(contentSize_.width() / width()) - 1) : 0.0;
}

bool UIScrollView::scrollsAroundUpAndDown() const
{
    // This is true when any ancestor can scroll vertically: a UIScrollView with taller content, or
    // a scroll area with a vertical range.
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<const UIScrollView *>(w); scroll && scroll->contentSize().height() > scroll->height())
            return true;
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w); area && area->verticalScrollBar()->maximum() > 0)
            return true;
    }
    return false;
}

bool UIScrollView::isAnimating() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void UIScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content size is applied again, so the content widget still covers the resized view. The
    // offset is not re-clamped here.
    setContentSize(contentSize_);
}

void UIScrollView::beginDrag(const QPointF &globalPos)
{
    // A press stops a running animation, so the content stays where it was touched.
    animation_->stop();
    tracking_ = true;
    dragging_ = false;
    pressGlobal_ = globalPos;
    pressOffset_ = offset_;
}

void UIScrollView::moveDrag(const QPointF &globalPos)
{
    if (!tracking_)
        return;
    const QPointF delta = globalPos - pressGlobal_;
    // Once past the threshold, the press stays a drag until endDrag. Because delta is measured
    // from the press, the content then jumps by the full distance, threshold included.
    if (!dragging_ && std::hypot(delta.x(), delta.y()) > kDragThreshold)
        dragging_ = true;
    // The content follows the pointer: dragging 50 points up raises the offset by 50.
    if (dragging_)
        apply(clamp(pressOffset_ - delta));
}

void UIScrollView::endDrag()
{
    const bool dragged = dragging_;
    tracking_ = false;
    dragging_ = false;
    // A press that never became a drag causes no snapping and no delegate call.
    if (!dragged)
        return;
    if (paging_ && width() > 0) {
        const double w = width();
        const double moved = offset_.x() - pressOffset_.x();
        // The page counts from where the drag began, and a move of more than a fifth of the width
        // turns it. For example, with width 320, starting at 640 (page 2) and moving 80 (more than
        // 64) gives page 3, clamped to lastPage.
        double page = std::round(pressOffset_.x() / w);
        // A short flick is enough to turn the page, as on the phone.
        if (moved > w / 5)
            page += 1;
        else if (moved < -w / 5)
            page -= 1;
        page = std::clamp(page, 0.0, lastPage());
        // The delegate hears the new page at once, before the snap animation ends. When the
        // animation finishes, scrollViewDidEndDecelerating follows.
        setContentOffset(QPointF(page * w, offset_.y()), true);
        if (auto *d = dynamic_cast<UIScrollViewDelegate *>(delegate_.data()))
            d->scrollViewDidTurnPage(this, int(page));
    } else if (auto *d = dynamic_cast<UIScrollViewDelegate *>(delegate_.data())) {
        // Without paging, the end of the drag is reported at once.
        d->scrollViewDidEndDecelerating(this);
    }
}

void UIScrollView::dragBy(const QPointF &delta)
{
    // Acts as a drag from the origin with the threshold skipped, so the whole delta applies; a
    // positive delta lowers the offset, as a finger would.
    beginDrag(QPointF(0, 0));
    dragging_ = true;
    moveDrag(delta);
    endDrag();
}

void UIScrollView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        beginDrag(event->globalPosition());
}

void UIScrollView::mouseMoveEvent(QMouseEvent *event)
{
    moveDrag(event->globalPosition());
}

void UIScrollView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void UIScrollView::wheelEvent(QWheelEvent *event)
{
    const QPointF travel = wheelTravel(event, size());
    // A paged row of pictures turns with a sideways wheel or swipe; an
    // up-and-down one, like any a view cannot follow, goes on to the view
    // around it, unless nothing around scrolls that way: a plain mouse wheel
    // has no other way to turn the pages.
    if (paging_ && width() > 0) {
        double along = travel.x();
        // A vertical wheel turns pages only when this view cannot scroll vertically and no
        // ancestor can either.
        if (along == 0 && contentSize_.height() <= height() && !scrollsAroundUpAndDown())
            along = travel.y();
        // While an animation runs, the page counts from where it is heading, so quick steps
        // advance past the page being turned to.
        const double page = std::round((isAnimating() ? animation_->endValue().toPointF().x() : offset_.x()) / width());
        // With nothing along the paging axis, or at the first or last page in that direction, the
        // event is ignored so an outer view can take it, and the running sum is dropped.
        if (along == 0 || (along > 0 && page <= 0) || (along < 0 && page >= lastPage())) {
            wheelPaging_ = 0;
            event->ignore();
            return;
        }
        event->accept();
        // A touchpad's swipe arrives in small pieces: a page turns once they
        // add up to a wheel step.
        wheelPaging_ += along;
        // With 3 scroll lines, a page turns once the pieces add up to 60 points.
        const double step = QApplication::wheelScrollLines() * kWheelLine;
        if (std::abs(wheelPaging_) < step)
            return;
        // A positive sum (wheel up or left) goes to the previous page.
        const double next = wheelPaging_ > 0 ? page - 1 : page + 1;
        wheelPaging_ = 0;
        setContentOffset(QPointF(next * width(), offset_.y()), true);
        if (auto *d = dynamic_cast<UIScrollViewDelegate *>(delegate_.data()))
            d->scrollViewDidTurnPage(this, int(next));
        return;
    }
    // Wheel travel is subtracted, so turning the wheel down (negative y) raises the offset.
    const QPointF target = clamp(offset_ - travel);
    // At an edge, the event is ignored so the view around it can scroll instead.
    if (target == offset_) {
        event->ignore();
        return;
    }
    event->accept();
    // Any running animation is stopped so it cannot overwrite the wheel's position.
    animation_->stop();
    apply(target);
}

bool UIScrollView::eventFilter(QObject *watched, QEvent *event)
{
    // Views in the content (banner buttons) get their taps, but a drag that
    // starts on them scrolls the content instead.
    if (event->type() == QEvent::ChildAdded) {
        // The filter goes onto each new child and its current descendants. Because ChildAdded
        // reaches every filtered widget, views added deeper later are caught too.
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child())) {
            child->installEventFilter(this);
            for (QWidget *w : child->findChildren<QWidget *>())
                w->installEventFilter(this);
        }
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget == this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            beginDrag(e->globalPosition());
            pressedChild_ = widget;
        }
        // A press on the content itself is consumed. A press on a child passes on so buttons still
        // see it. The drag begins in both cases.
        return widget == content_;
    }
    case QEvent::MouseMove: {
        if (!tracking_)
            break;
        moveDrag(static_cast<QMouseEvent *>(event)->globalPosition());
        if (dragging_) {
            // Once the press becomes a drag, the button is released without a click, and the move
            // is swallowed.
            if (auto *button = qobject_cast<QAbstractButton *>(pressedChild_.data()))
                button->setDown(false);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!tracking_)
            break;
        const bool dragged = dragging_;
        endDrag();
        if (dragged) {
            if (auto *button = qobject_cast<QAbstractButton *>(pressedChild_.data()))
                button->setDown(false);
            pressedChild_ = nullptr;
            // The release is swallowed, so the child gets no click for a drag.
            return true;
        }
        pressedChild_ = nullptr;
        // A tap lets the release through to the child.
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

UIPageControl::UIPageControl(QWidget *parent) : QWidget(parent)
{
}

void UIPageControl::setNumberOfPages(int pages)
{
    pages_ = std::max(0, pages);
    // The current page is kept in range; with zero pages it becomes 0.
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    update();
}

void UIPageControl::setCurrentPage(int page)
{
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    update();
}

void UIPageControl::setHidesForSinglePage(bool hides)
{
    hidesForSinglePage_ = hides;
    update();
}

QList<QRectF> UIPageControl::dotRects() const
{
    constexpr double kDot = 7;
    constexpr double kSpacing = 9;
    QList<QRectF> rects;
    // For example, 3 pages take 3 × 7 + 2 × 9 = 39 points, centred horizontally.
    const double total = pages_ * kDot + std::max(0, pages_ - 1) * kSpacing;
    double x = (width() - total) / 2.0;
    const double y = (height() - kDot) / 2.0;
    for (int i = 0; i < pages_; ++i) {
        rects.append(QRectF(x, y, kDot, kDot));
        x += kDot + kSpacing;
    }
    return rects;
}

void UIPageControl::drawDot(QPainter &painter, const QRectF &rect, bool current)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(current ? QColor(255, 255, 255) : QColor(255, 255, 255, 95));
    painter.drawEllipse(rect);
}

void UIPageControl::paintEvent(QPaintEvent *)
{
    // Nothing is drawn with no pages, or with one page when hidesForSinglePage_ is set.
    if (pages_ == 0 || (pages_ == 1 && hidesForSinglePage_))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> rects = dotRects();
    for (int i = 0; i < rects.size(); ++i)
        drawDot(painter, rects[i], i == current_);
}

void UIPageControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || pages_ < 2 || !rect().contains(event->position().toPoint()))
        return;
    const QList<QRectF> rects = dotRects();
    // A click left of the current dot's centre steps back one page, and any other click steps
    // forward one, whichever dot was hit. For example, clicking the last dot from page 0 gives
    // page 1.
    const double centre = rects[current_].center().x();
    const int before = current_;
    if (event->position().x() < centre)
        setCurrentPage(current_ - 1);
    else
        setCurrentPage(current_ + 1);
    // The signal fires only on a real change, so a click left of the first page emits nothing.
    if (current_ != before)
        emit valueChanged();
}

} // namespace platform
