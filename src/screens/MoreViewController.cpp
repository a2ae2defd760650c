/*
 * Lists four fixed rows whose titles come from kRowTexts. OneTableViewController is given that
 * array's size as the row count and asks makeCell and fillCell for the cells. A tap pushes a new
 * screen chosen by row index, and the login button pushes a new member login screen each time.
 */
#include "screens/MoreViewController.h"

#include "screens/ScreenNavigation.h"
#include "screens/AboutViewController.h"
#include "screens/MemberLoginViewController.h"
#include "screens/RecomViewController.h"
#include "screens/RecommendViewController.h"
#include "screens/SettingViewController.h"

#include <QLabel>
#include <iterator>

namespace {

// The order here must match the cases in didSelectRowAtIndexPath: row 1, for example, takes the
// second title and opens RecomViewController.
const char *const kRowTexts[] = {"意见反馈", "分享好友", "软件设置", "关于"};

} // namespace

MoreViewController::MoreViewController(const QString &nibName, QObject *parent)
    : OneTableViewController(nibName, parent, int(std::size(kRowTexts)), QStringLiteral("moreCellIdentifier"))
{
}

platform::UITableViewCell *MoreViewController::makeCell(const QString &identifier)
{
    auto *cell = new platform::UITableViewCell(identifier);
    cell->setAccessoryType(platform::UITableViewCell::AccessoryDisclosureIndicator);
    cell->setSelectionStyle(platform::UITableViewCell::SelectionStyleNone);
    return cell;
}

void MoreViewController::fillCell(platform::UITableViewCell *cell, int row)
{
    // Indexes the array directly, relying on the row count given to the base.
    cell->textLabel()->setText(QString::fromUtf8(kRowTexts[row]));
}

void MoreViewController::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    switch (indexPath.row) {
    case 0:
        pushScreen(this, new RecommendViewController(QStringLiteral("RecommendViewController")));
        return;
    case 1:
        pushScreen(this, new RecomViewController(QStringLiteral("RecomViewController")));
        return;
    case 2:
        pushScreen(this, new SettingViewController(QStringLiteral("SettingViewController")));
        return;
    case 3:
        pushScreen(this, new AboutViewController(QStringLiteral("AboutViewController")));
        return;
    default:
        return;
    }
}

void MoreViewController::loginAction(QObject *)
{
    pushScreen(this, new MemberLoginViewController(QStringLiteral("MemberLoginViewController")));
}
