#include "screens/SearchResultView.h"

#include "core/manager/CoreManager.h"
#include "core/utils/UITools.h"
#include "platform/uikit/NavigationController.h"
#include "screens/CameraScreens.h"
#include "screens/ScreenNavigation.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <memory>

using platform::ProgressHUD;

SearchResultView::SearchResultView(const QString &nibName, QObject *parent) : platform::ViewController(nibName, parent)
{
}

SearchResultView::~SearchResultView()
{
    for (const auto &cell : varloCellList_)
        delete cell.data();
}

void SearchResultView::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    tableView = outlet<platform::UITableView>("tableView");
    lable = outlet<QLabel>("lable");
    searchBar = outlet<QLineEdit>("searchBar");
    if (tableView) {
        tableView->setDataSource(this);
        tableView->setDelegate(this);
    }
    if (searchBar) {
        connect(searchBar, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(searchBar); });
        searchBar->setText(keyword);
    }
    if (lable)
        lable->setText(keyword);
    // A touch anywhere on the screen puts the keyboard away.
    view()->installEventFilter(this);
    for (QWidget *w : view()->findChildren<QWidget *>())
        if (w != searchBar)
            w->installEventFilter(this);
    showHud();
}

bool SearchResultView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && searchBar && searchBar->hasFocus())
        searchBar->clearFocus();
    return platform::ViewController::eventFilter(watched, event);
}

void SearchResultView::showHud()
{
    auto *hud = new ProgressHUD(view());
    hud->addToView();
    hud->setDelegate(this);
    hud->setLabelText(QStringLiteral("正在搜索..."));
    QPointer<SearchResultView> self(this);
    const QString name = keyword;
    const std::optional<QString> type = typeCode;
    // The search task: the chosen city's cameras of that name, nearest first.
    hud->showWhileExecuting([self, name, type]() -> ProgressHUD::Commit {
        const std::optional<Area> area = CoreManager::queryLastArea();
        CoreManager manager;
        auto list = std::make_shared<QList<Varlo>>(
            manager.queryVarloByCityCode(area ? area->areaCode : std::nullopt, type, name));
        const std::optional<platform::Error> failure = manager.error;
        std::shared_future<void> measuring;
        if (!failure) {
            Varlo::sortByJW(*list);
            measuring = std::async(std::launch::async, [texts = *list] {
                            for (const Varlo &varlo : texts)
                                RoadListCell::measureAhead(varlo);
                        }).share();
        }
        return [self, list, failure, measuring] {
            self->error_ = failure;
            self->resultList_ = failure ? QList<Varlo>() : std::move(*list);
            self->measuring_ = measuring;
        };
    });
}

void SearchResultView::hudWasHidden(ProgressHUD *)
{
    if (error_) {
        const platform::Error shown = *error_;
        error_.reset();
        dropCells();
        if (tableView)
            tableView->reloadData();
        UITools::easyAlert(UITools::getErrorMsg(shown), QStringLiteral("确定"));
        return;
    }
    refushCells();
    if (tableView)
        tableView->reloadData();
}

void SearchResultView::dropCells()
{
    for (const auto &cell : varloCellList_) {
        if (cell) {
            cell->hide();
            cell->deleteLater();
        }
    }
    varloCellList_.clear();
}

void SearchResultView::refushCells()
{
    const std::optional<Area> area = CoreManager::queryLastArea();
    CoreManager::varloSetFav(resultList_, std::nullopt, area ? area->areaCode : std::nullopt);
    dropCells();
    if (resultList_.isEmpty())
        return;
    // The row's interface file is read once per search; every row is a copy.
    std::unique_ptr<RoadListCell> prototype(RoadListCell::_cellFromNib());
    if (!prototype)
        return;
    varloCellList_.reserve(resultList_.size());
    for (int i = 0; i < resultList_.size(); ++i) {
        RoadListCell *cell = prototype->copyCell();
        if (!cell)
            break;
        cell->setDelegate(this);
        varloCellList_.append(cell);
    }
    // Filling a row measures its texts: wait for those measured meanwhile.
    if (measuring_.valid())
        measuring_.wait();
    measuring_ = {};
    for (int i = 0; i < varloCellList_.size(); ++i) {
        RoadListCell *cell = varloCellList_.at(i);
        const Varlo &varlo = resultList_.at(i);
        cell->initWithVarlo(varlo, varlo.typeName.value_or(QString()));
        // The star changes the camera the list holds too, as it would if the
        // row held the list's own record.
        QPointer<SearchResultView> self(this);
        cell->favChanged = [self, i](const Varlo &changed) {
            if (self && i < self->resultList_.size() && self->resultList_[i].varloId == changed.varloId)
                self->resultList_[i].isFaved = changed.isFaved;
        };
    }
}

QList<RoadListCell *> SearchResultView::varloCellList() const
{
    QList<RoadListCell *> cells;
    for (const auto &cell : varloCellList_)
        cells.append(cell.data());
    return cells;
}

int SearchResultView::numberOfRowsInSection(platform::UITableView *, int)
{
    return int(varloCellList_.size());
}

double SearchResultView::heightForRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    const RoadListCell *cell = indexPath.row < varloCellList_.size() ? varloCellList_.at(indexPath.row).data() : nullptr;
    return cell ? cell->height() : 0;
}

platform::UITableViewCell *SearchResultView::cellForRowAtIndexPath(platform::UITableView *,
                                                                   const platform::IndexPath &indexPath)
{
    return indexPath.row < varloCellList_.size() ? varloCellList_.at(indexPath.row).data() : nullptr;
}

void SearchResultView::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    if (indexPath.row < resultList_.size())
        showVideo(resultList_.at(indexPath.row));
}

void SearchResultView::showVideo(const Varlo &varlo)
{
    camerascreens::showPlayer(this, varlo, QStringLiteral("3"));
}

void SearchResultView::showMap(QObject *)
{
    camerascreens::showMap(this, resultList_);
}

void SearchResultView::backClicked(QObject *)
{
    popScreen(this);
}

bool SearchResultView::textFieldShouldReturn(QLineEdit *field)
{
    field->clearFocus();
    if (lable)
        lable->setText(field->text());
    keyword = field->text();
    showHud();
    return true;
}
