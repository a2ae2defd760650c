/*
 * Lists the user's feedback records. viewDidLoad makes this object the table's data source and
 * delegate, then starts a progress HUD whose task queries every record. The closure that task
 * returns writes the items and any error back into this object. hudWasHidden then builds one
 * RecommendCell per record, reloads the table, and shows an alert if the query failed. The table's
 * row count, cells and heights all come from that cell list.
 */
#include "screens/RecommendListViewController.h"

#include "core/recommend/RecommedHelper.h"
#include "core/utils/UITools.h"
#include "platform/uikit/NavigationController.h"
#include "screens/RecommendCell.h"
#include "screens/ScreenNavigation.h"

using platform::ProgressHUD;

RecommendListViewController::RecommendListViewController(const QString &nibName, QObject *parent)
    : platform::ViewController(nibName, parent)
{
}

RecommendListViewController::~RecommendListViewController()
{
    clearCells();
}

void RecommendListViewController::clearCells()
{
    // Entries are QPointers, so a cell the table's view already destroyed comes back as nullptr,
    // and deleting nullptr is a no-op.
    for (const QPointer<RecommendCell> &cell : recommendCells_)
        delete cell.data();
    recommendCells_.clear();
}

QList<RecommendCell *> RecommendListViewController::recommendCells() const
{
    QList<RecommendCell *> cells;
    // A destroyed cell shows up as a nullptr entry, so the result keeps one entry per row that was
    // built.
    for (const QPointer<RecommendCell> &cell : recommendCells_)
        cells.append(cell.data());
    return cells;
}

void RecommendListViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    tableView = outlet<platform::UITableView>("tableView");
    if (tableView) {
        tableView->setDataSource(this);
        tableView->setDelegate(this);
    }

    auto *hud = new ProgressHUD(view());
    hud->addToView();
    hud->setDelegate(this);
    hud->setLabelText(QStringLiteral("正在加载数据..."));
    QPointer<RecommendListViewController> self(this);
    hud->showWhileExecuting([self]() -> ProgressHUD::Commit {
        std::optional<platform::Error> failure;
        const std::optional<RecommedHelper::Items> items = RecommedHelper::queryRecommendALL(&failure);
        return [self, items, failure] {
            // When the query returned no items, the list becomes empty rather than keeping the
            // earlier one.
            self->recommendList_ = items.value_or(RecommedHelper::Items{});
            self->error = failure;
        };
    });
}

void RecommendListViewController::hudWasHidden(ProgressHUD *)
{
    // The records came back from the store also when asking the server failed:
    // they are listed under the alert, since hiding them would look like lost data.
    clearCells();
    // A record whose cell cannot be built is skipped, so row indexes follow recommendCells_, not
    // recommendList_.
    for (const RecommendEntity &recommend : recommendList_)
        if (RecommendCell *cell = RecommendCell::cellWithRecommendEntity(recommend))
            recommendCells_.append(cell);
    if (tableView)
        tableView->reloadData();
    if (!error)
        return;
    // A store that cannot be read says so: under the network's text, an
    // empty table would read as no feedback at all.
    if (*error == RecommedHelper::storeError()) {
        UITools::alertError(error);
        return;
    }
    // Any other error is cleared and replaced by the general network alert.
    error.reset();
    UITools::easyAlert(QStringLiteral("加载数据失败，请确保手机可以正常访问网络!"), QStringLiteral("确定"));
}

int RecommendListViewController::numberOfRowsInSection(platform::UITableView *, int)
{
    return int(recommendCells_.size());
}

platform::UITableViewCell *RecommendListViewController::cellForRowAtIndexPath(platform::UITableView *,
                                                                              const platform::IndexPath &indexPath)
{
    // QList::value gives a default QPointer, hence nullptr, for a row outside the list.
    return recommendCells_.value(indexPath.row).data();
}

double RecommendListViewController::heightForRowAtIndexPath(platform::UITableView *,
                                                            const platform::IndexPath &indexPath)
{
    const RecommendCell *cell = recommendCells_.value(indexPath.row).data();
    // A row without a live cell gets height 0.
    return cell ? cell->height() : 0;
}

void RecommendListViewController::backClicked()
{
    popScreen(this);
}
