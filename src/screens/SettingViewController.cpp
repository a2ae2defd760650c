/*
 * Shows two settings rows, the video format and the data-traffic reminder, each with its current
 * value read from CoreManager. Tapping a row opens a two-button sheet, and the button chosen is
 * written back through CoreManager before the table reloads. makeCell builds the row's two labels
 * once, and fillCell fills them by row, relying on the order in which makeCell creates them.
 */
#include "screens/SettingViewController.h"

#include "core/manager/CoreManager.h"
#include "screens/ScreenNavigation.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabelExt.h"

#include <QLabel>

SettingViewController::SettingViewController(const QString &nibName, QObject *parent)
    : OneTableViewController(nibName, parent, 2, QStringLiteral("SetCellIdentifier"))
{
}

// Builds the row once. A bold 16-point name label sits on the left (x 10, 180 wide) and a green
// 15-point value label to its right (x 200, 100 wide), both 44 high. The name label is created
// first, which is the order fillCell reads them back in.
platform::UITableViewCell *SettingViewController::makeCell(const QString &identifier)
{
    auto *cell = new platform::UITableViewCell(identifier);
    cell->setSelectionStyle(platform::UITableViewCell::SelectionStyleNone);
    cell->setAccessoryType(platform::UITableViewCell::AccessoryDisclosureIndicator);
    auto *name = platform::newLabel(cell->contentView());
    name->setObjectName(QStringLiteral("nameLabel"));
    name->setGeometry(10, 0, 180, 44);
    name->setFont(platform::UIFont::boldSystemFontOfSize(16));
    name->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *value = platform::newLabel(cell->contentView());
    value->setObjectName(QStringLiteral("valueLabel"));
    value->setGeometry(200, 0, 100, 44);
    value->setFont(platform::UIFont::systemFontOfSize(15));
    value->setStyleSheet(QStringLiteral("background: transparent; color: rgba(33, 102, 0, 255);"));
    return cell;
}

void SettingViewController::fillCell(platform::UITableViewCell *cell, int row)
{
    // The two labels are the content view's first and second subviews.
    const auto labels = cell->contentView()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    // A cell without both labels is left untouched rather than indexed out of range.
    if (labels.size() < 2)
        return;
    // Every row other than 0 gets the reminder texts. Each reload reads CoreManager again, so the
    // value label always shows the stored setting.
    if (row == 0) {
        labels[0]->setText(QStringLiteral("视频格式"));
        labels[1]->setText(CoreManager::videoHighMode() ? QStringLiteral("高清格式") : QStringLiteral("标清格式"));
    } else {
        labels[0]->setText(QStringLiteral("数据流量提醒"));
        labels[1]->setText(CoreManager::noAllowAlert() ? QStringLiteral("不显示提式") : QStringLiteral("显示模式"));
    }
}

// Rows other than 0 and 1 open nothing. Only the video sheet is tagged; the reminder sheet gets no
// tag, and actionSheet sends every sheet not tagged kVideoSheetTag to the reminder setting.
void SettingViewController::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    platform::UIActionSheet *sheet = nullptr;
    if (indexPath.row == 0) {
        sheet = new platform::UIActionSheet(QStringLiteral("请选择视频格式"), QStringLiteral("高清格式"),
                                            QStringLiteral("标清格式"));
        sheet->tag = kVideoSheetTag;
    } else if (indexPath.row == 1) {
        sheet = new platform::UIActionSheet(QStringLiteral("是否显示数据流量提醒"), QStringLiteral("显示"),
                                            QStringLiteral("不显示"));
    } else {
        return;
    }
    // Only a button changes the setting; a sheet closed without one leaves it.
    QPointer<SettingViewController> self(this);
    // The sheet may answer after this screen is gone; the guarded pointer turns such a late button
    // into nothing.
    sheet->clickedButtonAtIndex = [self, sheet](int index) {
        if (self)
            self->actionSheet(sheet, index);
    };
    sheet->show();
}

// The sheet's tag alone picks which setting the index is written to. The value is stored at once
// and the table reloaded so fillCell shows it; with no table only the setting changes.
void SettingViewController::actionSheet(platform::UIActionSheet *sheet, int buttonIndex)
{
    // The destructive button is 0, the cancel-style one 1.
    if (sheet->tag == kVideoSheetTag)
        CoreManager::setVideoHighMode(buttonIndex == 1);
    else
        CoreManager::setNoAllowAlert(buttonIndex != 1);
    if (tableView)
        tableView->reloadData();
}

// Leaves by popping this screen; every choice was already stored when it was made.
void SettingViewController::backAction(QObject *)
{
    popScreen(this);
}
