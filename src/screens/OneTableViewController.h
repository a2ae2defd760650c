#pragma once

#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"

#include <QString>

// A screen that is one table of a fixed number of rows (the more tab, the
// settings, about): the interface file's "tableView" is taken on load, and
// every row shows in a cell of the screen's one identifier, made when the table
// has none to reuse and filled for the row each time.
class OneTableViewController : public platform::ViewController,
                               public platform::UITableViewDataSource,
                               public platform::UITableViewDelegate {
    Q_OBJECT
public:
    void viewDidLoad() override;

    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    // nullptr for a row out of range.
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;

    platform::UITableView *tableView = nullptr;

protected:
    OneTableViewController(const QString &nibName, QObject *parent, int rows, const QString &cellIdentifier);

    // A new cell of the identifier with the views every row has.
    virtual platform::UITableViewCell *makeCell(const QString &identifier) = 0;
    // Shows the row in the cell, new or reused.
    virtual void fillCell(platform::UITableViewCell *cell, int row) = 0;

private:
    int rows_;
    QString cellIdentifier_;
};
