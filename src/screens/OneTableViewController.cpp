/*
 * Base for screens that are a single table with a row count fixed at construction. Subclasses
 * supply makeCell, which builds a cell with the views every row shares, and fillCell, which writes
 * one row's content into a cell. cellForRowAtIndexPath reuses a cell from the table when it can
 * and fills it for the requested row each time.
 */
#include "screens/OneTableViewController.h"

#include "screens/ScreenNavigation.h"

OneTableViewController::OneTableViewController(const QString &nibName, QObject *parent, int rows,
                                               const QString &cellIdentifier)
    : platform::ViewController(nibName, parent), rows_(rows), cellIdentifier_(cellIdentifier)
{
}

void OneTableViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    // The table is looked up only after the base load has built the interface, so tableView stays
    // null before viewDidLoad.
    tableView = takeTable(this, "tableView");
}

int OneTableViewController::numberOfRowsInSection(platform::UITableView *, int)
{
    return rows_;
}

platform::UITableViewCell *OneTableViewController::cellForRowAtIndexPath(platform::UITableView *tableView,
                                                                         const platform::IndexPath &indexPath)
{
    // Rows outside 0..rows_-1 get no cell.
    if (indexPath.row < 0 || indexPath.row >= rows_)
        return nullptr;
    platform::UITableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(cellIdentifier_);
    if (!cell)
        cell = makeCell(cellIdentifier_);
    // Filling on every call means a reused cell never keeps the content of the row it showed
    // before.
    fillCell(cell, indexPath.row);
    return cell;
}
