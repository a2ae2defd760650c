#pragma once

#include "platform/uikit/ViewController.h"

class MyRecommendTable;
namespace platform {
class UITableView;
}

// Shown after a feedback was submitted: the row that leads to the user's own
// feedback.
class RecommendFinishViewController : public platform::ViewController {
    Q_OBJECT
public:
    explicit RecommendFinishViewController(const QString &nibName = QStringLiteral("RecommendFinishViewController"),
                                           QObject *parent = nullptr);

    void viewDidLoad() override;

    platform::UITableView *tableView = nullptr;

public slots:
    void backClicked();

private:
    MyRecommendTable *rows_ = nullptr;
};
