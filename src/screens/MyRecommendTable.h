#pragma once

#include "platform/uikit/UITableView.h"

#include <QObject>
#include <QPointer>
#include <functional>

// The one-row table of the feedback form and of its finish screen that leads
// to the user's own feedback ("我的反馈").
class MyRecommendTable : public QObject, public platform::UITableViewDataSource, public platform::UITableViewDelegate {
    Q_OBJECT
public:
    // Serves the table; chosen runs when the row is chosen.
    MyRecommendTable(platform::UITableView *table, std::function<void()> chosen, QObject *parent = nullptr);

    int numberOfRowsInSection(platform::UITableView *, int) override { return 1; }
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

private:
    std::function<void()> chosen_;
    QPointer<platform::UITableViewCell> cell_;
};
