/*
 * On view load, fetches a member's cameras by user name, password and area code behind an overlay.
 * On success it fills the table with reused interface-file cells, and on failure it shows the
 * error. A chosen camera plays with the member flags and is not written to the history. The tab
 * bar is hidden while the screen is visible and shown again when it leaves.
 */
#include "screens/LoginVarloListViewController.h"

#include "core/manager/CoreManager.h"
#include "core/utils/UITools.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIApplication.h"
#include "player/PlayerPresenting.h"
#include "screens/ScreenNavigation.h"
#include "screens/UserVarloListCell.h"

using platform::ProgressHUD;

LoginVarloListViewController::LoginVarloListViewController(const QString &nibName, QObject *parent)
    : platform::ViewController(nibName, parent)
{
}

void LoginVarloListViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    tableView = takeTable(this, "tableView");
    // The load starts once per view load, not on each appearance.
    showHud();
}

void LoginVarloListViewController::viewWillAppear(bool)
{
    platform::UIApplication::setTabBarHidden(true);
}

void LoginVarloListViewController::viewWillDisappear(bool)
{
    platform::UIApplication::setTabBarHidden(false);
}

void LoginVarloListViewController::showHud()
{
    auto *hud = new ProgressHUD(view());
    hud->addToView();
    hud->setDelegate(this);
    hud->setLabelText(QStringLiteral("正在加载Varlo数据"));
    QPointer<LoginVarloListViewController> self(this);
    // The credentials are copied when the load starts, so the task never reads the screen's fields
    // while it runs.
    hud->showWhileExecuting([self, userName = userName, password = password, areaCode = areaCode]() -> ProgressHUD::Commit {
        CoreManager manager;
        const QList<Varlo> list = manager.queryVarloListByUserName(userName, password, areaCode);
        return [self, list, error = manager.error] {
            // error_ is replaced on every load and cleared on success; a failed load keeps the
            // previous camera list.
            self->error_ = error;
            if (!error)
                self->varloList_ = list;
        };
    });
}

void LoginVarloListViewController::hudWasHidden(ProgressHUD *)
{
    // When the error is reported, the table is left as it was.
    if (UITools::alertError(error_))
        return;
    if (tableView)
        tableView->reloadData();
}

int LoginVarloListViewController::numberOfRowsInSection(platform::UITableView *, int)
{
    return int(varloList_.size());
}

platform::UITableViewCell *LoginVarloListViewController::cellForRowAtIndexPath(platform::UITableView *tableView,
                                                                               const platform::IndexPath &indexPath)
{
    // Rows outside the list get no cell, including negative rows.
    if (indexPath.row < 0 || indexPath.row >= varloList_.size())
        return nullptr;
    // Rows that scrolled out come back for the rows scrolling in: a member may
    // have thousands of cameras, and a cell per row ever shown would never be freed.
    static const QString identifier = QStringLiteral("UserVarloListCell");
    auto *cell = qobject_cast<UserVarloListCell *>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = UserVarloListCell::_cellFromNib();
        if (!cell)
            return nullptr;
        // The interface-file cell is given the identifier here, so later dequeues with that
        // identifier find it.
        cell->setReuseIdentifier(identifier);
    }
    const Varlo &varlo = varloList_.at(indexPath.row);
    cell->initWithVarlo(varlo, varlo.typeName.value_or(QString()));
    return cell;
}

void LoginVarloListViewController::didSelectRowAtIndexPath(platform::UITableView *,
                                                           const platform::IndexPath &indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= varloList_.size())
        return;
    showVideo(varloList_.at(indexPath.row));
}

void LoginVarloListViewController::showVideo(const Varlo &varlo)
{
    // The member's own cameras stay out of the history.
    presentPlayer(this, PlayerInput{.varlo = varlo,
                                    .reqFlag = QStringLiteral("2"),
                                    .logingFlag = true,
                                    .areaCode = areaCode,
                                    .addsToHistory = false});
}

// Leaves the whole stack for the root screen, while toLoginView below goes back only one screen.
void LoginVarloListViewController::cancelBtnClick(QObject *)
{
    if (platform::NavigationController *nav = navigationController())
        nav->popToRootViewControllerAnimated(true);
}

void LoginVarloListViewController::toLoginView(QObject *)
{
    popScreen(this);
}
