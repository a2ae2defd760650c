#pragma once

#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"

// The more tab: feedback, sharing, the settings and the about screen, and the
// member login.
class MoreViewController : public platform::ViewController,
                           public platform::UITableViewDataSource,
                           public platform::UITableViewDelegate {
    Q_OBJECT
public:
    explicit MoreViewController(const QString &nibName = QStringLiteral("MoreViewController"), QObject *parent = nullptr);

    void viewDidLoad() override;

    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    platform::UITableView *tableView = nullptr;

public slots:
    void loginAction(QObject *sender = nullptr);
};
