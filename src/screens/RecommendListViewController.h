#pragma once

#include "core/recommend/RecommendEntity.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <QPointer>
#include <optional>

class RecommendCell;

// The user's own feedback: every record stored on this machine, oldest first,
// each with the operator's answer once there is one. Each new list screen asks
// the feedback server about the records still unanswered.
class RecommendListViewController : public platform::ViewController,
                                    public platform::ProgressHUDDelegate,
                                    public platform::UITableViewDataSource,
                                    public platform::UITableViewDelegate {
    Q_OBJECT
public:
    explicit RecommendListViewController(const QString &nibName = QStringLiteral("RecommendListViewController"),
                                         QObject *parent = nullptr);
    ~RecommendListViewController() override;

    void viewDidLoad() override;
    void hudWasHidden(platform::ProgressHUD *hud) override;

    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    const QList<RecommendEntity> &recommendList() const { return recommendList_; }
    QList<RecommendCell *> recommendCells() const;

    platform::UITableView *tableView = nullptr;

public slots:
    void backClicked();

private:
    void clearCells();

    std::optional<platform::Error> error;
    QList<RecommendEntity> recommendList_;
    // Built before the table asks for them; owned here until the table takes
    // them into its view, which may go first.
    QList<QPointer<RecommendCell>> recommendCells_;
};
