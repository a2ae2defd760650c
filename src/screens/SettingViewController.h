#pragma once

#include "screens/OneTableViewController.h"

namespace platform {
class UIActionSheet;
}

// The settings: the video format and the data-traffic reminder, each chosen on
// a sheet and stored at once.
class SettingViewController : public OneTableViewController {
    Q_OBJECT
public:
    explicit SettingViewController(const QString &nibName = QStringLiteral("SettingViewController"),
                                   QObject *parent = nullptr);

    // The tag of the video format's sheet.
    static constexpr int kVideoSheetTag = 111;

    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    // A sheet's button: stores the choice and shows it.
    void actionSheet(platform::UIActionSheet *sheet, int buttonIndex);

public slots:
    void backAction(QObject *sender = nullptr);

private:
    platform::UITableViewCell *makeCell(const QString &identifier) override;
    void fillCell(platform::UITableViewCell *cell, int row) override;
};
