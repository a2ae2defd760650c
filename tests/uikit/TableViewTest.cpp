/*
 * Checks the table view's row layout, cell reuse, tap versus drag handling, section headers, and
 * the default cell's layout. Source is both data source and delegate: it supplies per-row heights,
 * makes cells keyed by an identifier built from the height, counts how many it had to create, and
 * records selections. Table wires a Source into a 320x200 table, shows it and reloads it, so each
 * test starts from a laid-out first screen.
 */
#include "platform/uikit/UITableView.h"
#include "support/TempDocuments.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Rows whose height depends on the row; cells reused by an identifier that
// names the height, the way the camera lists do it.
class Source : public QObject, public UITableViewDataSource, public UITableViewDelegate {
public:
    // One entry per row. Its size is the row count in every section asked for.
    QList<int> heights;
    // Counts cells created rather than dequeued, which measures how much reuse happened.
    int made = 0;
    QList<int> selected;
    int numberOfRowsInSection(UITableView *, int) override { return int(heights.size()); }
    double heightForRowAtIndexPath(UITableView *, const IndexPath &ip) override { return heights[ip.row]; }
    UITableViewCell *cellForRowAtIndexPath(UITableView *table, const IndexPath &ip) override
    {
        // The identifier names the height, as in Cell47, so a dequeued cell always has the height
        // it is being reused for.
        const QString id = QStringLiteral("Cell%1").arg(heights[ip.row]);
        UITableViewCell *cell = table->dequeueReusableCellWithIdentifier(id);
        if (!cell) {
            cell = new UITableViewCell(id);
            ++made;
        }
        // The row number is stamped on the cell so a test can map a visible cell back to its row.
        cell->setProperty("row", ip.row);
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView *, const IndexPath &ip) override { selected.append(ip.row); }
};

void mouse(QWidget *w, QEvent::Type type, QPoint at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct Table {
    Source source;
    UITableView table;
    // The data source and delegate are set before reloadData, so the reload has something to ask.
    Table(QList<int> heights)
    {
        source.heights = std::move(heights);
        table.setDataSource(&source);
        table.setDelegate(&source);
        table.resize(320, 200);
        table.show();
        table.reloadData();
    }
};

} // namespace

TEST(TableViewTest, RowsStackWithTheirOwnHeights)
{
    // The rows stack at y 0, 47, 118 (47+71) and 213, giving a content height of 260. Row 3 starts
    // below 200, so it has no cell, and row 4 does not exist, so its rect is null.
    Table t({47, 71, 95, 47});
    EXPECT_EQ(t.table.rectForRowAtIndexPath({0, 0}), QRect(0, 0, 320, 47));
    EXPECT_EQ(t.table.rectForRowAtIndexPath({0, 2}), QRect(0, 118, 320, 95));
    EXPECT_EQ(t.table.contentHeight(), 260);
    // 200 points show rows 0..2 only.
    EXPECT_EQ(t.table.visibleCells().size(), 3);
    EXPECT_EQ(t.table.cellForRowAtIndexPath({0, 2})->geometry(), QRect(0, 118, 320, 95));
    EXPECT_EQ(t.table.cellForRowAtIndexPath({0, 3}), nullptr);
    EXPECT_TRUE(t.table.rectForRowAtIndexPath({0, 4}).isNull());
}

TEST(TableViewTest, CellsScrolledOutAreReusedOnlyForTheirIdentifier)
{
    QList<int> heights;
    for (int i = 0; i < 40; ++i)
        heights.append(i % 2 ? 71 : 47);
    Table t(heights);
    const int firstScreen = t.source.made;
    EXPECT_LE(firstScreen, 6);
    for (int y = 0; y < 2000; y += 50)
        t.table.verticalScrollBar()->setValue(y);
    // Across the whole scroll, at most two more cells are created than the first screen needed.
    EXPECT_LE(t.source.made, firstScreen + 2) << "scrolling reuses cells";
    for (UITableViewCell *cell : t.table.visibleCells()) {
        const int row = cell->property("row").toInt();
        EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("Cell%1").arg(heights[row]));
        EXPECT_EQ(cell->height(), heights[row]);
    }
    // A reload gives every cell back and asks again.
    t.source.heights = {47};
    t.table.reloadData();
    EXPECT_EQ(t.table.visibleCells().size(), 1);
    EXPECT_EQ(t.table.dequeueReusableCellWithIdentifier("Nothing"), nullptr);
}

TEST(TableViewTest, ATapSelectsTheRowAndADragScrollsInstead)
{
    // Rows total 403 points against a 200-point view, so there is room to scroll.
    Table t({47, 71, 95, 95, 95});
    UITableViewCell *cell = t.table.cellForRowAtIndexPath({0, 1});
    mouse(cell, QEvent::MouseButtonPress, {10, 10});
    mouse(cell, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(t.source.selected, QList<int>{1});

    // The press at y 60 and the move to y 20 make a 40-point upward drag. It scrolls by 40 and
    // selects nothing.
    mouse(cell, QEvent::MouseButtonPress, {10, 60});
    mouse(cell, QEvent::MouseMove, {10, 20});
    mouse(cell, QEvent::MouseButtonRelease, {10, 20});
    EXPECT_EQ(t.source.selected, QList<int>{1});
    EXPECT_EQ(t.table.verticalScrollBar()->value(), 40);
}

TEST(TableViewTest, AnEmptyOrMissingSourceGivesNoRows)
{
    // A table with no data source reports zero rows rather than failing.
    UITableView table;
    table.resize(320, 200);
    table.reloadData();
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    Table t({});
    EXPECT_TRUE(t.table.visibleCells().isEmpty());
    EXPECT_EQ(t.table.contentHeight(), 0);
}

namespace {

// Two sections, the first with a header view of its own height, the second
// with the table's header height, and a third without a header.
class Sectioned : public Source {
public:
    // Counts calls for a header, which shows whether a reload asks again.
    int headersMade = 0;
    int numberOfSectionsInTableView(UITableView *) override { return 3; }
    QWidget *viewForHeaderInSection(UITableView *, int section) override
    {
        if (section == 2)
            return nullptr;
        ++headersMade;
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("header%1").arg(section));
        return header;
    }
    double heightForHeaderInSection(UITableView *table, int section) override
    {
        // Section 0 has its own 40-point height. Other sections fall back to the base, which the
        // test shows returns the table's section header height.
        return section == 0 ? 40 : UITableViewDelegate::heightForHeaderInSection(table, section);
    }
};

} // namespace

TEST(TableViewTest, SectionHeadersSitAboveTheirRowsAndAreMadeAnewOnReload)
{
    Sectioned source;
    source.heights = {44, 44};
    UITableView table;
    table.setSectionHeaderHeight(30);
    table.setDataSource(&source);
    table.setDelegate(&source);
    table.resize(320, 400);
    table.show();
    table.reloadData();

    QPointer<QWidget> first = table.headerViewForSection(0);
    ASSERT_TRUE(first);
    // Section 0's header spans 0 to 40 and its two rows 40 to 128. Section 1's header spans 128 to
    // 158 and its rows 158 to 246. Section 2 has no header, so its rows start at 246 and end at
    // 334.
    EXPECT_EQ(first->geometry(), QRect(0, 0, 320, 40));
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 0}).y(), 40);
    EXPECT_EQ(table.headerViewForSection(1)->geometry(), QRect(0, 128, 320, 30));
    EXPECT_EQ(table.rectForRowAtIndexPath({1, 0}).y(), 158);
    EXPECT_EQ(table.headerViewForSection(2), nullptr);
    EXPECT_EQ(table.rectForRowAtIndexPath({2, 0}).y(), 246) << "no header, no room";
    EXPECT_EQ(table.contentHeight(), 334);

    table.reloadData();
    // The reload deletes the old header widgets and asks for new ones, making 2 + 2 = 4 in total.
    EXPECT_TRUE(first.isNull()) << "the table owns its headers";
    EXPECT_EQ(source.headersMade, 4);
}

TEST(TableViewTest, ADefaultRowShowsItsTitleBesideItsAccessory)
{
    UITableViewCell cell(QStringLiteral("plain"));
    cell.resize(320, 44);
    cell.show();
    // The text label does not exist until textLabel() is first called.
    EXPECT_FALSE(cell.hasTextLabel());
    cell.textLabel()->setText(QStringLiteral("更多城市"));
    // The label is inset 10 points on each side: 320 - 20 = 300.
    EXPECT_EQ(cell.textLabel()->geometry(), QRect(10, 0, 300, 44));
    cell.setAccessoryType(UITableViewCell::AccessoryDisclosureIndicator);
    EXPECT_EQ(cell.textLabel()->width(), 284);

    auto *badge = new QWidget;
    badge->resize(32, 26);
    QPointer<QWidget> kept(badge);
    cell.setAccessoryView(badge);
    EXPECT_EQ(badge->parentWidget(), &cell);
    // The accessory view sits at x 278, which is 320 - 10 - 32, and at y 9, which is (44 - 26) /
    // 2. The label shrinks to end before it.
    EXPECT_EQ(badge->geometry(), QRect(278, 9, 32, 26));
    EXPECT_EQ(cell.textLabel()->width(), 262);
    cell.resize(320, 60);
    // Recentred after the resize: (60 - 26) / 2 = 17.
    EXPECT_EQ(badge->y(), 17) << "kept in the middle of the row";
    cell.setAccessoryView(nullptr);
    // Replacing the accessory view deletes the old one.
    EXPECT_TRUE(kept.isNull());
}
