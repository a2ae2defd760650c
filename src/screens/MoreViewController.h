#pragma once

#include "screens/OneTableViewController.h"

// The more tab: feedback, sharing, the settings and the about screen, and the
// member login.
class MoreViewController : public OneTableViewController {
    Q_OBJECT
public:
    explicit MoreViewController(const QString &nibName = QStringLiteral("MoreViewController"), QObject *parent = nullptr);

    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

public slots:
    void loginAction(QObject *sender = nullptr);

private:
    platform::UITableViewCell *makeCell(const QString &identifier) override;
    void fillCell(platform::UITableViewCell *cell, int row) override;
};
