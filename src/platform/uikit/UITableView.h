#pragma once

#include "platform/uikit/UITableViewCell.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QScrollArea>

namespace platform {

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath &) const = default;
};

class UITableView;

// What a table shows. The table asks on the main thread, when it reloads and
// when rows scroll into sight.
class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(UITableView *) { return 1; }
    virtual int numberOfRowsInSection(UITableView *tableView, int section) = 0;
    virtual UITableViewCell *cellForRowAtIndexPath(UITableView *tableView, const IndexPath &indexPath) = 0;
};

class UITableViewDelegate {
public:
    virtual ~UITableViewDelegate() = default;
    // Rows are the table's rowHeight high unless the delegate says otherwise.
    virtual double heightForRowAtIndexPath(UITableView *tableView, const IndexPath &indexPath);
    virtual void didSelectRowAtIndexPath(UITableView *tableView, const IndexPath &indexPath) {}
    // A section's header view, owned by the table from then on; none: the
    // section has no header.
    virtual QWidget *viewForHeaderInSection(UITableView *tableView, int section) { return nullptr; }
    // The header's height; the table's sectionHeaderHeight unless said otherwise.
    virtual double heightForHeaderInSection(UITableView *tableView, int section);
};

// A vertically scrolling list of rows of varying heights. Only the rows in
// sight have cells; a cell that scrolls out is kept for reuse under its
// identifier. Dragging on a row scrolls; a tap selects it.
class UITableView : public QScrollArea {
    Q_OBJECT
    // Interface files set the height of rows the delegate leaves alone.
    Q_PROPERTY(double rowHeight READ rowHeight WRITE setRowHeight)
public:
    explicit UITableView(QWidget *parent = nullptr);
    ~UITableView() override;

    // Both must be QObjects implementing the interfaces; neither is owned.
    void setDataSource(QObject *dataSource);
    void setDelegate(QObject *delegate);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height) { rowHeight_ = height; }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
    // The header shown above the section's rows, or nullptr when it has none.
    QWidget *headerViewForSection(int section) const;

    void reloadData();
    UITableViewCell *dequeueReusableCellWithIdentifier(const QString &identifier);

    int numberOfSections() const { return int(rowsPerSection_.size()); }
    int numberOfRowsInSection(int section) const;
    // The row's frame in the table's content.
    QRect rectForRowAtIndexPath(const IndexPath &indexPath) const;
    double contentHeight() const { return contentHeight_; }
    // The cell shown for the row, or nullptr when the row is not in sight.
    UITableViewCell *cellForRowAtIndexPath(const IndexPath &indexPath) const;
    QList<UITableViewCell *> visibleCells() const;

    void scrollToRowAtIndexPath(const IndexPath &indexPath);
    // How far the rows are scrolled; a reload keeps it, as far as the new rows reach.
    QPointF contentOffset() const;
    void setContentOffset(const QPointF &offset);
    // What a tap on the row does: the delegate is told the row was selected.
    void selectRowAtIndexPath(const IndexPath &indexPath);

    // Cells waiting for reuse (for tests).
    int reusableCellCount() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row {
        IndexPath indexPath;
        int y = 0;
        int height = 0;
    };

    void layoutVisibleRows();
    void enqueue(UITableViewCell *cell);
    int flatIndex(const IndexPath &indexPath) const;
    UITableViewDataSource *dataSource() const;
    UITableViewDelegate *delegate() const;

    QPointer<QObject> dataSource_;
    QPointer<QObject> delegate_;
    QWidget *content_ = nullptr;
    double rowHeight_ = 44;
    double sectionHeaderHeight_ = 22;
    QList<QPointer<QWidget>> headers_;
    QList<int> rowsPerSection_;
    QList<Row> rows_;
    double contentHeight_ = 0;
    QMap<int, QPointer<UITableViewCell>> visible_;
    QMultiHash<QString, QPointer<UITableViewCell>> reusable_;
    bool laying_ = false;

    // A press on a row: a tap when it ends where it began, else a drag.
    QPointer<UITableViewCell> pressed_;
    QPoint pressPos_;
    int pressScroll_ = 0;
    bool dragging_ = false;
};

} // namespace platform
