/*
 * Runs a camera search in the chosen city and shows the results. A search starts from viewDidLoad
 * or when the search field is confirmed. It hides the empty label and runs a HUD task that queries
 * cameras, sorts them with Varlo::sortByJW, marks favourites and measures the rows off the main
 * thread. hudWasHidden then either clears the rows and alerts, or resets RoadRows over resultList_
 * and reloads the table. Rows, heights and cells come from RoadRows, while selection and the map
 * read resultList_.
 */
#include "screens/SearchResultView.h"

#include "core/manager/CoreManager.h"
#include "core/utils/UITools.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UILabelExt.h"
#include "player/PlayerPresenting.h"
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

SearchResultView::~SearchResultView() = default;

void SearchResultView::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    tableView = outlet<platform::UITableView>("tableView");
    lable = outlet<QLabel>("lable");
    searchBar = outlet<QLineEdit>("searchBar");
    if (tableView) {
        tableView->setDataSource(this);
        tableView->setDelegate(this);
        // Said, and placed on the screen, as the contact picker tells an empty address book.
        emptyLabel = platform::newLabel(view(), QStringLiteral("没有找到监控点"));
        emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
        emptyLabel->setGeometry(tableView->x(), tableView->y() + 86, tableView->width(), 40);
        emptyLabel->setAlignment(Qt::AlignCenter);
        emptyLabel->setStyleSheet(QStringLiteral("color: #8593a5; font-size: 16px;"));
        emptyLabel->hide();
    }
    if (searchBar) {
        // Return in the field follows the same path as textFieldShouldReturn, which starts a new
        // search.
        connect(searchBar, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(searchBar); });
        // The keyword set by the pushing screen appears in the field and the title before the
        // first search runs.
        searchBar->setText(keyword);
    }
    if (lable)
        lable->setText(keyword);
    // A touch anywhere on the screen puts the keyboard away.
    view()->installEventFilter(this);
    // Every existing child except the field gets the filter, so a press on the field does not take
    // away its own focus; children added later are not filtered.
    for (QWidget *w : view()->findChildren<QWidget *>())
        if (w != searchBar)
            w->installEventFilter(this);
    showHud();
}

bool SearchResultView::eventFilter(QObject *watched, QEvent *event)
{
    // Any press the filter sees clears the field's focus, but the event still goes on, so buttons
    // and rows keep working.
    if (event->type() == QEvent::MouseButtonPress && searchBar && searchBar->hasFocus())
        searchBar->clearFocus();
    return platform::ViewController::eventFilter(watched, event);
}

void SearchResultView::showHud()
{
    if (emptyLabel)
        emptyLabel->hide();
    auto *hud = new ProgressHUD(view());
    hud->addToView();
    hud->setDelegate(this);
    hud->setLabelText(QStringLiteral("正在搜索..."));
    QPointer<SearchResultView> self(this);
    // Keyword and type are copied, so a new keyword typed while this search runs cannot change it.
    const QString name = keyword;
    const std::optional<QString> type = typeCode;
    // The search task: the chosen city's cameras of that name, nearest first.
    hud->showWhileExecuting([self, name, type]() -> ProgressHUD::Commit {
        const std::optional<Area> area = CoreManager::queryLastArea();
        CoreManager manager;
        auto list = std::make_shared<QList<Varlo>>(
            manager.queryVarloByCityCode(area ? area->areaCode : std::nullopt, type, name));
        // The manager reports failure through its error member, which is read right after the
        // query.
        const std::optional<platform::Error> failure = manager.error;
        if (!failure) {
            Varlo::sortByJW(*list);
            // The favourites are read here, off the main thread.
            CoreManager::varloSetFav(*list, std::nullopt, area ? area->areaCode : std::nullopt);
            // Measuring on the task's thread keeps the later reset on the main thread quick.
            RoadRows::measureAhead(*list);
        }
        return [self, list, failure] {
            self->error_ = failure;
            // A failure leaves an empty list, so the map and row selection never use the previous
            // results.
            self->resultList_ = failure ? QList<Varlo>() : std::move(*list);
        };
    });
}

void SearchResultView::hudWasHidden(ProgressHUD *)
{
    if (error_) {
        // A copy is taken before error_ is reset, because the alert still needs the error
        // afterwards.
        const platform::Error shown = *error_;
        error_.reset();
        // The rows are cleared before the reload, so the table sees zero rows and no cell hook can
        // write into the old list.
        rows_.clear();
        if (tableView)
            tableView->reloadData();
        UITools::easyAlert(UITools::getErrorMsg(shown), QStringLiteral("确定"));
        return;
    }
    refushCells();
    if (tableView)
        tableView->reloadData();
    // A failed search says why in its alert; only one that ran finds nothing.
    if (emptyLabel)
        emptyLabel->setVisible(resultList_.isEmpty());
}

void SearchResultView::refushCells()
{
    // The marks came with the list from the search task.
    rows_.reset(&resultList_, this);
}

int SearchResultView::numberOfRowsInSection(platform::UITableView *, int)
{
    return rows_.count();
}

double SearchResultView::heightForRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    return rows_.height(indexPath.row);
}

platform::UITableViewCell *SearchResultView::cellForRowAtIndexPath(platform::UITableView *tableView,
                                                                   const platform::IndexPath &indexPath)
{
    return rows_.cell(tableView, indexPath.row);
}

void SearchResultView::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    // A row past the end of the list does nothing.
    if (indexPath.row < resultList_.size())
        showVideo(resultList_.at(indexPath.row));
}

void SearchResultView::showVideo(const Varlo &varlo)
{
    // Search results stay out of the history.
    presentPlayer(this, PlayerInput{.varlo = varlo, .reqFlag = QStringLiteral("3"), .addsToHistory = false});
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
    // The new keyword both updates the title and becomes the text the next search looks for.
    keyword = field->text();
    showHud();
    return true;
}
