#include "screens/MoreViewController.h"

#include "platform/uikit/NavigationController.h"
#include "screens/AboutViewController.h"
#include "screens/MemberLoginViewController.h"
#include "screens/RecomViewController.h"
#include "screens/RecommendViewController.h"
#include "screens/SettingViewController.h"

#include <QLabel>

namespace {

const char *const kRowTexts[] = {"意见反馈", "分享好友", "软件设置", "关于"};

} // namespace

MoreViewController::MoreViewController(const QString &nibName, QObject *parent)
    : platform::ViewController(nibName, parent)
{
}

void MoreViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    tableView = outlet<platform::UITableView>("tableView");
    if (tableView) {
        tableView->setDataSource(this);
        tableView->setDelegate(this);
        tableView->reloadData();
    }
}

int MoreViewController::numberOfRowsInSection(platform::UITableView *, int)
{
    return 4;
}

platform::UITableViewCell *MoreViewController::cellForRowAtIndexPath(platform::UITableView *tableView,
                                                                     const platform::IndexPath &indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= 4)
        return nullptr;
    const QString identifier = QStringLiteral("moreCellIdentifier");
    platform::UITableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new platform::UITableViewCell(identifier);
        cell->setAccessoryType(platform::UITableViewCell::AccessoryDisclosureIndicator);
        cell->setSelectionStyle(platform::UITableViewCell::SelectionStyleNone);
    }
    cell->textLabel()->setText(QString::fromUtf8(kRowTexts[indexPath.row]));
    return cell;
}

void MoreViewController::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    switch (indexPath.row) {
    case 0:
        push(new RecommendViewController(QStringLiteral("RecommendViewController")));
        return;
    case 1:
        push(new RecomViewController(QStringLiteral("RecomViewController")));
        return;
    case 2:
        push(new SettingViewController(QStringLiteral("SettingViewController")));
        return;
    case 3:
        push(new AboutViewController(QStringLiteral("AboutViewController")));
        return;
    default:
        return;
    }
}

void MoreViewController::loginAction(QObject *)
{
    push(new MemberLoginViewController(QStringLiteral("MemberLoginViewController")));
}

void MoreViewController::push(platform::ViewController *screen)
{
    if (platform::NavigationController *nav = navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}
