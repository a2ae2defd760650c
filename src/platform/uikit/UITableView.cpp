/*
 * Builds a table on a QScrollArea whose content widget is as tall as all headers and rows
 * together. reloadData asks the data source for the counts and the delegate for the headers and
 * heights, and stores every row's frame in one flat list. layoutVisibleRows, run on every scroll
 * and resize, then gives cells only to the rows that overlap the viewport. Cells that leave sight
 * are hidden and pooled by reuse identifier for dequeueReusableCellWithIdentifier. An event filter
 * on the cells turns a press that stays put into a tap and one that moves into a scroll.
 */
#include "platform/uikit/UITableView.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <cmath>

namespace platform {

// Without an override, a row is as high as the table's rowHeight property.
double UITableViewDelegate::heightForRowAtIndexPath(UITableView *tableView, const IndexPath &)
{
    return tableView->rowHeight();
}

double UITableViewDelegate::heightForHeaderInSection(UITableView *tableView, int)
{
    return tableView->sectionHeaderHeight();
}

UITableView::UITableView(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is not resized to the viewport; reloadData gives it the rows' total height, and
    // scrolling is done by dragging with the bars hidden.
    setWidgetResizable(false);
    // Clear by default: the screen's background shows between and behind the rows.
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    setWidget(content_);
    content_->resize(width(), 0);
    // Every scroll, from a drag or from setContentOffset, lays the rows in sight out again.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutVisibleRows(); });
}

UITableView::~UITableView() = default;

void UITableView::setDataSource(QObject *dataSource)
{
    dataSource_ = dataSource;
}

void UITableView::setDelegate(QObject *delegate)
{
    delegate_ = delegate;
}

UITableViewDataSource *UITableView::dataSource() const
{
    return dynamic_cast<UITableViewDataSource *>(dataSource_.data());
}

UITableViewDelegate *UITableView::delegate() const
{
    return dynamic_cast<UITableViewDelegate *>(delegate_.data());
}

int UITableView::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < rowsPerSection_.size() ? rowsPerSection_[section] : 0;
}

// With sections of 3 and 2 rows, {1,1} maps to 1 + 3 = 4. Any path outside the counts gives −1,
// which callers treat as no row.
int UITableView::flatIndex(const IndexPath &indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= rowsPerSection_.size() || indexPath.row < 0
        || indexPath.row >= rowsPerSection_[indexPath.section])
        return -1;
    int index = indexPath.row;
    for (int s = 0; s < indexPath.section; ++s)
        index += rowsPerSection_[s];
    return index;
}

QRect UITableView::rectForRowAtIndexPath(const IndexPath &indexPath) const
{
    const int i = flatIndex(indexPath);
    if (i < 0)
        return {};
    return QRect(0, rows_[i].y, viewport()->width(), rows_[i].height);
}

QWidget *UITableView::headerViewForSection(int section) const
{
    return section >= 0 && section < headers_.size() ? headers_[section].data() : nullptr;
}

UITableViewCell *UITableView::cellForRowAtIndexPath(const IndexPath &indexPath) const
{
    // −1 is no key, so value() gives a null pointer.
    return visible_.value(flatIndex(indexPath)).data();
}

QList<UITableViewCell *> UITableView::visibleCells() const
{
    QList<UITableViewCell *> list;
    for (const auto &cell : visible_)
        if (cell)
            list.append(cell.data());
    return list;
}

int UITableView::reusableCellCount() const
{
    int n = 0;
    for (const auto &cell : reusable_)
        n += cell ? 1 : 0;
    return n;
}

// Several cells may share an identifier. Entries are erased as they are taken, those whose cell
// was deleted are skipped, and the first live one is reset with prepareForReuse.
UITableViewCell *UITableView::dequeueReusableCellWithIdentifier(const QString &identifier)
{
    auto it = reusable_.find(identifier);
    while (it != reusable_.end() && it.key() == identifier) {
        QPointer<UITableViewCell> cell = it.value();
        it = reusable_.erase(it);
        if (cell) {
            cell->prepareForReuse();
            return cell.data();
        }
    }
    return nullptr;
}

void UITableView::enqueue(UITableViewCell *cell)
{
    if (!cell)
        return;
    // Deselected, so the cell is handed out again without a highlight.
    cell->hide();
    cell->setSelected(false);
    // A cell without an identifier may be one the screen built in advance and
    // hands out again, so it is only hidden, never freed here.
    if (!cell->reuseIdentifier().isEmpty())
        reusable_.insert(cell->reuseIdentifier(), cell);
}

void UITableView::reloadData()
{
    // Old cells go back to the pool, but headers are deleted because the delegate hands over new
    // ones on each reload. pressed_ is cleared so that a press in progress no longer refers to a
    // row.
    for (const auto &cell : visible_)
        enqueue(cell.data());
    visible_.clear();
    pressed_ = nullptr;
    rows_.clear();
    rowsPerSection_.clear();
    for (const auto &header : headers_)
        delete header.data();
    headers_.clear();

    UITableViewDataSource *source = dataSource();
    UITableViewDelegate *del = delegate();
    double y = 0;
    if (source) {
        // Negative counts from the source count as zero.
        const int sections = std::max(0, source->numberOfSectionsInTableView(this));
        for (int s = 0; s < sections; ++s) {
            const int count = std::max(0, source->numberOfRowsInSection(this, s));
            rowsPerSection_.append(count);
            QWidget *header = del ? del->viewForHeaderInSection(this, s) : nullptr;
            headers_.append(header);
            if (header) {
                const double h = std::max(0.0, del->heightForHeaderInSection(this, s));
                // Tops and heights are rounded from the running double total, not per row, so
                // fractions never open gaps. Heights 10.4 and 10.4 give tops 0 and 10 and heights
                // 10 and 11, ending at round(20.8) = 21.
                const int top = int(std::lround(y));
                y += h;
                header->setParent(content_);
                header->setGeometry(0, top, viewport()->width(), int(std::lround(y)) - top);
                header->show();
            }
            for (int r = 0; r < count; ++r) {
                const IndexPath ip{s, r};
                // Without a delegate every row takes rowHeight_; negative heights count as zero.
                const double h = del ? del->heightForRowAtIndexPath(this, ip) : rowHeight_;
                const int top = int(std::lround(y));
                y += std::max(0.0, h);
                rows_.append(Row{ip, top, int(std::lround(y)) - top});
            }
        }
    }
    contentHeight_ = y;
    // contentHeight_ keeps the fractional total; the widget is rounded up so the last row is never
    // cut off.
    content_->resize(viewport()->width(), int(std::ceil(y)));
    layoutVisibleRows();
}

void UITableView::layoutVisibleRows()
{
    // A call made while a layout is running returns at once, so visible_ is not changed under the
    // loops below.
    if (laying_)
        return;
    laying_ = true;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();

    // Rows that left the sight give their cells back first, so the rows coming
    // in can reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        const int i = it.key();
        // An index past the end of rows_ is released as well.
        if (i >= rows_.size() || rows_[i].y + rows_[i].height <= top || rows_[i].y >= bottom) {
            enqueue(it.value().data());
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    UITableViewDataSource *source = dataSource();
    for (int i = 0; i < rows_.size() && source; ++i) {
        const Row &row = rows_[i];
        if (row.y + row.height <= top && row.height > 0)
            continue;
        // rows_ is in ascending y, so no later row can be in sight.
        if (row.y >= bottom)
            break;
        UITableViewCell *cell = visible_.value(i).data();
        if (!cell) {
            cell = source->cellForRowAtIndexPath(this, row.indexPath);
            // A row the source gives no cell stays empty and is asked again on the next layout.
            if (!cell)
                continue;
            // A reused cell already has content_ as its parent, so the filter is installed only
            // once per cell.
            if (cell->parentWidget() != content_) {
                cell->setParent(content_);
                cell->installEventFilter(this);
            }
            // The source may return a pooled cell without dequeuing it. Removing it keeps it from
            // being handed out twice.
            reusable_.remove(cell->reuseIdentifier(), QPointer<UITableViewCell>(cell));
            // If the same cell still stands for another row, that entry is nulled, so that row
            // asks for a cell again when it is next laid out.
            for (auto it = visible_.begin(); it != visible_.end(); ++it)
                if (it.value() == cell)
                    it.value() = nullptr;
            visible_.insert(i, cell);
        }
        // Geometry is set on every pass, so width changes from resizeEvent reach cells that are
        // already shown.
        cell->setGeometry(0, row.y, content_->width(), row.height);
        cell->show();
    }
    laying_ = false;
}

void UITableView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    content_->resize(viewport()->width(), int(std::ceil(contentHeight_)));
    for (const auto &header : headers_)
        if (header)
            header->resize(viewport()->width(), header->height());
    layoutVisibleRows();
}

void UITableView::scrollToRowAtIndexPath(const IndexPath &indexPath)
{
    const QRect r = rectForRowAtIndexPath(indexPath);
    // The empty rect of an invalid path is not valid, and neither is a zero-height row's rect, so
    // neither scrolls.
    if (r.isValid())
        verticalScrollBar()->setValue(r.y());
}

QPointF UITableView::contentOffset() const
{
    return QPointF(0, verticalScrollBar()->value());
}

void UITableView::setContentOffset(const QPointF &offset)
{
    // Only y is used, rounded to whole pixels.
    verticalScrollBar()->setValue(int(std::lround(offset.y())));
}

void UITableView::selectRowAtIndexPath(const IndexPath &indexPath)
{
    if (flatIndex(indexPath) < 0)
        return;
    if (UITableViewDelegate *del = delegate())
        del->didSelectRowAtIndexPath(this, indexPath);
}

bool UITableView::eventFilter(QObject *watched, QEvent *event)
{
    auto *cell = qobject_cast<UITableViewCell *>(watched);
    if (!cell)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        // The press position and scroll value are the reference for any drag. The event is
        // consumed, so the cell itself never sees it.
        pressed_ = cell;
        pressPos_ = e->globalPosition().toPoint();
        pressScroll_ = verticalScrollBar()->value();
        dragging_ = false;
        if (cell->selectionStyle() != UITableViewCell::SelectionStyleNone)
            cell->setSelected(true);
        return true;
    }
    case QEvent::MouseMove: {
        if (pressed_ != cell)
            break;
        auto *e = static_cast<QMouseEvent *>(event);
        const int dy = e->globalPosition().toPoint().y() - pressPos_.y();
        // Once the pointer moves more than 8 px up or down, the press becomes a drag, the
        // highlight goes, and the content follows. Pressed at scroll 100 and moved 30 px up, dy =
        // −30 and the value becomes 130.
        if (!dragging_ && std::abs(dy) > 8) {
            dragging_ = true;
            cell->setSelected(false);
        }
        if (dragging_)
            verticalScrollBar()->setValue(pressScroll_ - dy);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (pressed_ != cell)
            break;
        pressed_ = nullptr;
        cell->setSelected(false);
        // A drag ends without selecting anything.
        if (dragging_)
            return true;
        // Cells do not carry their index path, so the row is found by searching visible_ for the
        // cell.
        for (auto it = visible_.cbegin(); it != visible_.cend(); ++it) {
            if (it.value() == cell) {
                selectRowAtIndexPath(rows_[it.key()].indexPath);
                break;
            }
        }
        return true;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace platform
