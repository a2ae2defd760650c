#pragma once

#include <QPointer>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

class QVariantAnimation;

namespace platform {

class UIScrollView;

class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    // Every step of a scroll: drags, animations and direct offset changes.
    virtual void scrollViewDidScroll(UIScrollView *scrollView) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView *scrollView) {}
    // A paged view turned to the page by the user's drag, wheel or touchpad
    // (a drag may end on the page it started from); the slide there starts now.
    virtual void scrollViewDidTurnPage(UIScrollView *scrollView, int page) {}
};

// A view that shows a part of a larger content, moved by dragging and, on a
// desktop, by the mouse wheel and the touchpad as far as a table moves for
// them. With paging on, a drag ends on a whole page (a multiple of the view's
// width) and a wheel turns one page a step (an up-and-down wheel too, where
// nothing around the view scrolls that way). Subviews go into contentView().
class UIScrollView : public QWidget {
    Q_OBJECT
public:
    explicit UIScrollView(QWidget *parent = nullptr);
    ~UIScrollView() override;

    QWidget *contentView() const { return content_; }
    void addSubview(QWidget *view);
    // The views added to the content, in order.
    QList<QWidget *> subviews() const;

    // Must be a QObject implementing UIScrollViewDelegate; not owned.
    void setDelegate(QObject *delegate) { delegate_ = delegate; }

    QSizeF contentSize() const { return contentSize_; }
    void setContentSize(const QSizeF &size);
    QPointF contentOffset() const { return offset_; }
    void setContentOffset(const QPointF &offset, bool animated = false);
    void scrollRectToVisible(const QRectF &rect, bool animated);
    bool isAnimating() const;

    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool paging) { paging_ = paging; }
    bool showsHorizontalScrollIndicator() const { return hIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { hIndicator_ = shows; }
    bool showsVerticalScrollIndicator() const { return vIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { vIndicator_ = shows; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
    bool isDragging() const { return dragging_; }

    // What a finger drag by (dx, dy) points does, ending with the paging snap.
    void dragBy(const QPointF &delta);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QPointF clamp(const QPointF &offset) const;
    // The index of the last page of a paged view.
    double lastPage() const;
    // Whether a view this one lies in scrolls up and down.
    bool scrollsAroundUpAndDown() const;
    void apply(const QPointF &offset);
    void beginDrag(const QPointF &globalPos);
    void moveDrag(const QPointF &globalPos);
    void endDrag();

    QWidget *content_ = nullptr;
    QPointer<QObject> delegate_;
    QSizeF contentSize_;
    QPointF offset_;
    QVariantAnimation *animation_ = nullptr;
    bool paging_ = false;
    bool hIndicator_ = true;
    bool vIndicator_ = true;
    bool scrollsToTop_ = true;

    bool tracking_ = false;
    bool dragging_ = false;
    QPointF pressGlobal_;
    QPointF pressOffset_;
    QPointer<QWidget> pressedChild_;
    // A paged view's wheel travel not yet enough to turn a page.
    double wheelPaging_ = 0;
};

// A row of dots, one per page, the current one bright. A tap left or right of
// the current dot moves one page that way and reports valueChanged.
class UIPageControl : public QWidget {
    Q_OBJECT
public:
    explicit UIPageControl(QWidget *parent = nullptr);

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);

    // The dots' frames in the control, left to right.
    QList<QRectF> dotRects() const;

signals:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    virtual void drawDot(QPainter &painter, const QRectF &rect, bool current);

private:
    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
};

} // namespace platform
