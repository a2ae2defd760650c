#pragma once

#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"

namespace platform {
class UIActionSheet;
}

// The settings: the video format and the data-traffic reminder, each chosen on
// a sheet and stored at once.
class SettingViewController : public platform::ViewController,
                              public platform::UITableViewDataSource,
                              public platform::UITableViewDelegate {
    Q_OBJECT
public:
    explicit SettingViewController(const QString &nibName = QStringLiteral("SettingViewController"),
                                   QObject *parent = nullptr);

    // The tag of the video format's sheet.
    static constexpr int kVideoSheetTag = 111;

    void viewDidLoad() override;

    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    // A sheet's button: stores the choice and shows it.
    void actionSheet(platform::UIActionSheet *sheet, int buttonIndex);

    platform::UITableView *tableView = nullptr;

public slots:
    void backAction(QObject *sender = nullptr);
};
