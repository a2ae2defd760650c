/*
 * A screen that lists areas with optional count badges and records the one chosen. loadAreas runs
 * a fetch on its own CoreManager under a progress HUD and hands back a function that stores either
 * the areas or the error. When the HUD hides, hudWasHidden alerts the error once or reloads the
 * table. chooseArea writes the area to CoreManager's last areas and to ShareManager, where the
 * player's worker thread reads the code.
 */
#include "map/AreaChooser.h"

#include "core/manager/CoreManager.h"
#include "core/utils/ShareManager.h"
#include "core/utils/UITools.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

using platform::ProgressHUD;
using platform::UIButton;

namespace {
// The object name that marks a cell's accessory as its count badge.
const char *const kBadgeName = "countBadge";
}

AreaChooser::AreaChooser(const QString &nibName, QObject *parent) : platform::ViewController(nibName, parent) {}

void AreaChooser::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    // The outlet can be absent; the setup here and hudWasHidden then skip the table.
    tableView = outlet<platform::UITableView>("tableView");
    if (tableView) {
        tableView->setSectionHeaderHeight(30);
        tableView->setDataSource(this);
        tableView->setDelegate(this);
        // The rows that need no load (the located city, the way to the full
        // lists) are there from the start, also when the load fails.
        tableView->reloadData();
    }
    // Escape leaves like the back button: nothing is chosen.
    view()->installEventFilter(this);
}

bool AreaChooser::eventFilter(QObject *watched, QEvent *event)
{
    // Only an Escape key press on the screen's own view is taken; every other event goes on to the
    // base filter.
    if (watched == view() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        backAction();
        return true;
    }
    return platform::ViewController::eventFilter(watched, event);
}

void AreaChooser::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    // The tab bar is hidden while this screen shows and is shown again as it leaves, so each
    // appearance pairs with one disappearance.
    platform::UIApplication::setTabBarHidden(true);
}

void AreaChooser::viewWillDisappear(bool animated)
{
    platform::ViewController::viewWillDisappear(animated);
    platform::UIApplication::setTabBarHidden(false);
}

void AreaChooser::backAction(QObject *)
{
    if (platform::NavigationController *nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void AreaChooser::loadAreas(std::function<QList<Area>(CoreManager &manager)> fetch)
{
    auto *hud = new ProgressHUD(view());
    hud->addToView();
    hud->setDelegate(this);
    hud->setLabelText(QStringLiteral("正在加载数据"));
    QPointer<AreaChooser> self(this);
    // The fetch runs with a CoreManager of its own, and failure is read from that manager's error
    // after the fetch.
    hud->showWhileExecuting([self, fetch]() -> ProgressHUD::Commit {
        CoreManager manager;
        const QList<Area> list = fetch(manager);
        const std::optional<platform::Error> failure = manager.error;
        // This sets exactly one of error and areas, so a failed load keeps the areas shown before.
        return [self, list, failure] {
            if (failure)
                self->error = failure;
            else
                self->areas = list;
        };
    });
}

void AreaChooser::hudWasHidden(ProgressHUD *)
{
    // alertError clears the error, so the next hide after a good load reloads the table instead of
    // alerting again.
    if (UITools::alertError(error))
        return;
    if (tableView)
        tableView->reloadData();
}

UIButton *AreaChooser::makeCountBadge()
{
    auto *badge = new UIButton;
    badge->setObjectName(QLatin1String(kBadgeName));
    badge->resize(32, 26);
    badge->setFont(platform::UIFont::boldSystemFontOfSize(13));
    const QImage normal = platform::UIImage::imageNamed(QStringLiteral("icon_top1.png"));
    badge->setBackgroundImage(normal, UIButton::Normal);
    badge->setBackgroundImage(normal, UIButton::Highlighted);
    return badge;
}

void AreaChooser::fillCountBadge(UIButton *badge, int count)
{
    // Counts of 10 and more take icon_top2: 9 shows "9" on icon_top1, and 12 shows "12" on
    // icon_top2.
    const QImage image =
        platform::UIImage::imageNamed(count >= 10 ? QStringLiteral("icon_top2.png") : QStringLiteral("icon_top1.png"));
    badge->setBackgroundImage(image, UIButton::Normal);
    badge->setBackgroundImage(image, UIButton::Highlighted);
    badge->setText(QString::asprintf("%d", count));
}

platform::UITableViewCell *AreaChooser::areaCell(platform::UITableView *table, const QString &identifier,
                                                 const Area &area)
{
    platform::UITableViewCell *cell = table->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new platform::UITableViewCell(identifier);
        cell->setSelectionStyle(platform::UITableViewCell::SelectionStyleGray);
        cell->setAccessoryView(makeCountBadge());
    }
    cell->textLabel()->setText(area.areaName.value_or(QString()));
    // A reused cell keeps its badge. The badge is refilled for every area, and is hidden, not
    // removed, when the area has no count.
    if (auto *badge = qobject_cast<UIButton *>(cell->accessoryView())) {
        badge->setVisible(area.hasCount);
        fillCountBadge(badge, area.count);
    }
    return cell;
}

platform::UITableViewCell *AreaChooser::cellForRowAtIndexPath(platform::UITableView *table,
                                                             const platform::IndexPath &indexPath)
{
    if (indexPath.row >= areas.size())
        return nullptr;
    return areaCell(table, QStringLiteral("cityCell"), areas.at(indexPath.row));
}

void AreaChooser::chooseArea(const Area &area)
{
    // The area and its code are set in two calls, each under ShareManager's lock.
    CoreManager::addLastArea(area);
    ShareManager::getInstance().setArea(area);
    ShareManager::getInstance().setAreaCode(area.areaCode);
}
