/*
 * Lays views from a data source into pages as wide as the grid inside a paging scroll view, then
 * adds a bottom strip holding page dots and an optional title. reloadData rebuilds everything: it
 * reads the source's settings, packs views into pages, sets the content size, builds the strip
 * through reloadPageController and starts the timer when paging is active. goToPage, the scroll
 * delegate callbacks and the timer's scrollViewDoAction all move the current page through
 * showPage, which keeps pageIndex_, the dots and the title in step. The timer is stopped on every
 * reload and when the grid is destroyed.
 */
#include "screens/PageGirdView.h"

#include "platform/foundation/Log.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UiLoader.h"
#include "platform/uikit/UILabelExt.h"

#include <QLabel>
#include <cmath>

using platform::UIPageControl;
using platform::UIScrollView;

PageGirdView::PageGirdView(QWidget *parent) : QWidget(parent)
{
    _sharedGridViewInit();
}

PageGirdView::PageGirdView(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    _sharedGridViewInit();
}

PageGirdView::~PageGirdView()
{
    // Stopping the timer here keeps its callback from running against a grid that is gone.
    endAction();
}

void PageGirdView::registerForInterfaceFiles()
{
    // The static initializer runs the registration once however often this is called.
    static const bool done = [] {
        platform::UiLoader::registerClass(QStringLiteral("PageGirdView"),
                                          [](QWidget *parent) { return new PageGirdView(parent); });
        return true;
    }();
    Q_UNUSED(done);
}

PageGirdViewDataSource *PageGirdView::source() const
{
    // Null when the source was destroyed (the QPointer clears) or does not implement
    // PageGirdViewDataSource.
    return dynamic_cast<PageGirdViewDataSource *>(dataSource_.data());
}

void PageGirdView::_sharedGridViewInit()
{
    auto *scroll = new UIScrollView(this);
    scroll->setObjectName(QStringLiteral("scrollView"));
    scroll->setGeometry(0, 0, width(), height());
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setScrollsToTop(false);
    // The grid becomes the scroll view's delegate, so it hears about both page turns and plain
    // scrolling.
    scroll->setDelegate(this);
    scroll->show();
    // Lowered so the page strip, added later as a sibling, draws above it.
    scroll->lower();
    scrollView_ = scroll;
}

void PageGirdView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A grid from an interface file gets its frame after it was made.
    if (scrollView_)
        scrollView_->setGeometry(0, 0, width(), height());
}

QList<QWidget *> PageGirdView::viewsFromGird() const
{
    return scrollView_ ? scrollView_->subviews() : QList<QWidget *>();
}

void PageGirdView::reloadData()
{
    // The timer is stopped first so no turn fires while the pages are being rebuilt.
    endAction();
    pageCount_ = 0;
    pageIndex_ = -1;
    // The old scroll view and strip are deleted, and _sharedGridViewInit makes a fresh scroll
    // view, so every reload starts from an empty grid.
    delete scrollView_.data();
    delete pagebackview_.data();
    titleArray_.clear();
    _sharedGridViewInit();

    PageGirdViewDataSource *src = source();
    // These are the defaults kept for any setting the source leaves unanswered: no auto-turning, a
    // period of 2 and style 0.
    actionAble_ = false;
    actionTime_ = 2;
    insertStyle_ = 0;
    if (src) {
        if (auto v = src->pageActiveOfPageGirdView(this))
            actionAble_ = *v;
        if (auto v = src->activeTimeOfPageGirdView(this))
            actionTime_ = *v;
        if (auto v = src->insertStyleOfPageGirdView(this))
            insertStyle_ = *v;
    }

    const double W = scrollView_->width();
    // With no source, or no count from it, n is 0, no page is made and the method returns before
    // any strip is built.
    const int n = src ? src->numberViewOfPageGirdView(this).value_or(0) : 0;
    QList<QWidget *> row;
    double running = 0;
    int page = 0;
    double gap = 0;
    auto closeRow = [&] {
        double widths = 0;
        for (QWidget *v : row)
            widths += v->width();
        // The gap is computed for the first row; with style 0, later rows reuse it. For example,
        // with W 320 and four views 100 wide, the first page holds three views with a gap of
        // (320-300)/3 ≈ 6.67, placed at x 3.33, 110 and 216.67. The lone fourth view keeps that
        // gap and sits at 323.33 under style 0, but under style 1 gets a gap of 220 and is centred
        // at 430.
        if (gap == 0 || insertStyle_ == 1)
            gap = (W - widths) / row.size();
        double x = W * page + gap / 2;
        for (QWidget *v : row) {
            v->setGeometry(QRectF(x, 0, v->width(), v->height()).toRect());
            scrollView_->addSubview(v);
            x += v->width() + gap;
        }
        row.clear();
    };
    for (int i = 0; i < n; ++i) {
        QWidget *v = src->viewWithIndex(i, this);
        if (!v)
            continue;
        const double w = v->width();
        running += w;
        // A view is never left without a page: a single view wider than W is still added to an
        // empty row and takes a page by itself.
        if (running > W && !row.isEmpty()) {
            closeRow();
            running = w;
            ++page;
        }
        row.append(v);
    }
    if (!row.isEmpty()) {
        closeRow();
        ++page;
    }

    pageCount_ = page;
    // With no pages, nothing further is built: no content size, no strip and no timer.
    if (pageCount_ == 0)
        return;
    scrollView_->setContentSize(QSizeF(W * pageCount_, scrollView_->height()));
    reloadPageController();
    if (actionAble_)
        beginAction();
}

void PageGirdView::reloadPageController()
{
    delete pagebackview_.data();
    const double W = width();
    const double H = height();
    // Style 2 stacks the title above the dots, so its strip is twice as high.
    const double stripHeight = titleLabelStyle == 2 ? 40 : 20;

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("pagebackview"));
    strip->setGeometry(QRectF(0, H - stripHeight, W, stripHeight).toRect());
    if (pageControllBackgroundColorStyle == 1) {
        strip->setAutoFillBackground(true);
        QPalette pal = strip->palette();
        pal.setColor(QPalette::Window, QColor(0, 0, 0, 128));
        strip->setPalette(pal);
    }
    pagebackview_ = strip;

    // Titles are fetched once per page here; a page without a title gets an empty string, so
    // titleArray_ lines up with page numbers.
    if (titleLabelStyle != 0) {
        titleArray_.clear();
        if (PageGirdViewDataSource *src = source())
            for (int p = 0; p < pageCount_; ++p)
                titleArray_.append(src->titleWithPage(p).value_or(QString()));
    }

    auto *control = new UIPageControl(strip);
    control->setObjectName(QStringLiteral("pageControl"));
    QRectF controlFrame(0, 0, W, 20);
    // For example, with W 320 and style 1, the dots take x 233.33 to 320 and the title label x 20
    // to 213.33.
    if (titleLabelStyle == 1)
        controlFrame = QRectF(W * 2 / 3 + 20, 0, W / 3 - 20, 20);
    else if (titleLabelStyle == 2)
        controlFrame = QRectF(0, 20, W, 20);
    control->setGeometry(controlFrame.toRect());
    control->setNumberOfPages(pageCount_);
    control->setCurrentPage(0);
    connect(control, &UIPageControl::valueChanged, this, &PageGirdView::pageControlVauleChanged);
    pageControl_ = control;

    // Cleared first so a grid rebuilt without a title does not keep pointing at a label from an
    // earlier strip.
    titleLabel_ = nullptr;
    if (titleLabelStyle != 0) {
        auto *label = platform::newLabel(strip);
        label->setObjectName(QStringLiteral("titleLabel"));
        label->setGeometry(QRectF(20, 0, W * 2 / 3 - 20, 20).toRect());
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        label->setFont(platform::UIFont::systemFontOfSize(14));
        label->setText(titleArray_.value(0));
        titleLabel_ = label;
    }
    strip->show();
    // Raised so the strip stays above the scroll view's pages.
    strip->raise();
}

void PageGirdView::loadScrollViewWithPage(int page)
{
    goToPage(page, true);
}

void PageGirdView::goToPage(int page, bool animated)
{
    // Out-of-range pages are ignored, which also covers a grid with no pages.
    if (page < 0 || page >= pageCount_)
        return;
    platform::Log::debug(QString::number(page));
    const double w = scrollView_->width();
    scrollView_->scrollRectToVisible(QRectF(w * page, 0, w, scrollView_->height()), animated);
    // The dots and title are updated at once instead of waiting for the scroll to finish.
    showPage(page);
}

void PageGirdView::showPage(int page)
{
    pageIndex_ = page;
    if (pageControl_)
        pageControl_->setCurrentPage(page);
    if (titleLabelStyle != 0 && titleLabel_)
        titleLabel_->setText(titleArray_.value(page));
}

void PageGirdView::scrollViewDidTurnPage(UIScrollView *, int page)
{
    if (page < 0 || page >= pageCount_)
        return;
    platform::Log::debug(QString::number(page));
    showPage(page);
    // Restarting the timer after a user's turn gives the new page a full period before the timer
    // turns it.
    if (actionAble_)
        beginAction();
}

void PageGirdView::scrollViewDidScroll(UIScrollView *scrollView)
{
    const double W = scrollView->width();
    if (W <= 0)
        return;
    // The reading switches halfway through a page: with W 320, an offset of 159 gives page 0 and
    // 160 gives page 1.
    const int page = int(std::floor((scrollView->contentOffset().x() - W / 2) / W)) + 1;
    if (pageControl_)
        pageControl_->setCurrentPage(page);
    if (titleLabelStyle != 0 && titleLabel_ && page >= 0 && page < titleArray_.size())
        titleLabel_->setText(titleArray_[page]);
}

void PageGirdView::beginAction()
{
    actionAble_ = true;
    if (timer_)
        timer_->invalidate();
    // Any running timer is invalidated first, so only one ever calls scrollViewDoAction, and the
    // period starts afresh.
    timer_ = platform::Timer::scheduledTimer(actionTime_, this, [this] { scrollViewDoAction(); }, true);
}

void PageGirdView::endAction()
{
    if (timer_)
        timer_->invalidate();
    timer_ = nullptr;
    actionAble_ = false;
}

void PageGirdView::scrollViewDoAction()
{
    if (!actionAble_ || pageCount_ <= 1)
        return;
    // After a reload pageIndex_ is -1, so the first tick lands on page 0.
    const int next = pageIndex_ + 1;
    if (next < pageCount_)
        goToPage(next, true);
    else
        goToPage(0, false);  // back to the first at once, not sliding back past every page
}

void PageGirdView::pageControlVauleChanged()
{
    if (pageControl_)
        loadScrollViewWithPage(pageControl_->currentPage());
}
