/*
 * Builds the screen shown after a feedback is submitted. When its view loads, it hands the table
 * outlet to a MyRecommendTable. That table's row action pushes the user's feedback list onto the
 * navigation stack.
 */
#include "screens/RecommendFinishViewController.h"

#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UITableView.h"
#include "screens/MyRecommendTable.h"
#include "screens/RecommendListViewController.h"
#include "screens/ScreenNavigation.h"

#include <QPointer>

RecommendFinishViewController::RecommendFinishViewController(const QString &nibName, QObject *parent)
    : platform::ViewController(nibName, parent)
{
}

void RecommendFinishViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    tableView = outlet<platform::UITableView>("tableView");
    // The row action holds a guarded pointer, so a tap that comes after this screen is destroyed
    // finds it null and does nothing.
    QPointer<RecommendFinishViewController> self(this);
    rows_ = new MyRecommendTable(tableView, [self] {
        if (self && self->navigationController())
            self->navigationController()->pushViewController(new RecommendListViewController, true);
    }, this);
}

void RecommendFinishViewController::backClicked()
{
    popScreen(this);
}
