/*
 * Drives the events tab from two independent loads for the last chosen city. loadActionHud fills
 * the recommended list behind the banner grid, and loadHud fills the ordinary list behind the
 * table. Each load runs in a tagged progress overlay whose task queries CoreManager and returns a
 * commit closure; that closure writes the list and that load's error. hudWasHidden then reloads
 * the matching view and alerts the error. viewWillAppear reuses the lists while the city code
 * matches the one loadHud last requested, and every tap ends in openAction.
 */
#include "screens/TraveViewController.h"

#include "core/manager/CoreManager.h"
#include "core/utils/UITools.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "screens/ActionListCell.h"
#include "screens/ActionPageViewController.h"
#include "screens/EventBanner.h"
#include "screens/MYUIButton.h"
#include "player/PlayerPresenting.h"
#include "screens/ScreenNavigation.h"

#include <QLabel>

using platform::ProgressHUD;

namespace {
// The tags tie each overlay to its load, both for the running check and in hudWasHidden.
constexpr int kNormalTag = 0;
constexpr int kRecommendTag = 111;
// The type code of the events this tab lists.
const QString kEventTypeCode = QStringLiteral("2");
} // namespace

TraveViewController::TraveViewController(const QString &nibName, QObject *parent)
    : CameraListViewController(nibName, parent)
{
    // Registered in the constructor, ahead of viewDidLoad's outlet lookup of the grid.
    PageGirdView::registerForInterfaceFiles();
}

TraveViewController::TraveViewController(QObject *parent)
    : TraveViewController(QStringLiteral("TraveViewController"), parent)
{
}

TraveViewController::~TraveViewController() = default;

// ---- Appearance --------------------------------------------------------------

void TraveViewController::viewDidLoad()
{
    CameraListViewController::viewDidLoad();
    photosView = outlet<PageGirdView>("photosView");
    if (photosView) {
        photosView->setDataSource(this);
        photosView->pageControllBackgroundColorStyle = 1;
        photosView->titleLabelStyle = 1;
    }
}

void TraveViewController::viewWillAppear(bool)
{
    // Set again on every appearance, not only when the view loads.
    if (photosView)
        photosView->titleLabelStyle = 1;
    const std::optional<Area> area = CoreManager::queryLastArea();
    const std::optional<QString> code = area ? area->areaCode : std::nullopt;
    locating_.showStreet();
    if (btn_city)
        btn_city->setText(area ? area->areaName.value_or(QString()) : QString());

    // Both compare with the code the ordinary list was last requested for.
    const bool sameCity = areaCode_ == code;
    // The banner is reused only when it holds at least one event, so an empty or missing list
    // always loads again. Example: on the first appearance areaCode_ is nullopt, so with city
    // "0571" both loads start and loadHud records "0571". A later appearance in that city only
    // reloads the views.
    if (recommendActionList_ && !recommendActionList_->isEmpty() && sameCity) {
        if (photosView)
            photosView->reloadData();
    } else {
        loadActionHud();
    }
    // Unlike the banner, the table treats an empty list as a valid answer for the city.
    if (travel_Actions_ && sameCity) {
        if (tav_list)
            tav_list->reloadData();
    } else {
        loadHud();
    }
}

// ---- Loads -------------------------------------------------------------------

ProgressHUD *TraveViewController::makeHud(int tag, const QString &label)
{
    // The overlay covers this screen's view and reports to hudWasHidden through the delegate.
    auto *hud = new ProgressHUD(view());
    hud->addToView();
    hud->setDelegate(this);
    hud->tag = tag;
    hud->setLabelText(label);
    return hud;
}

void TraveViewController::loadActionHud()
{
    // A load still under way counts as present when the tab appears again.
    if (ProgressHUD::isRunning(view(), kRecommendTag))
        return;
    const std::optional<Area> area = CoreManager::queryLastArea();
    // The code is copied into the task, so a city change after this point does not alter the
    // request.
    const std::optional<QString> code = area ? area->areaCode : std::nullopt;
    ProgressHUD *hud = makeHud(kRecommendTag, QStringLiteral("正在加载数据..."));
    QPointer<TraveViewController> self(this);
    // The task uses its own CoreManager and only reads captured copies; the members are written by
    // the returned commit closure alone.
    hud->showWhileExecuting([self, code]() -> ProgressHUD::Commit {
        CoreManager manager;
        const QList<ActionInfo> list = manager.queryRecommendActionInfosByAreaCode(code, kEventTypeCode);
        const std::optional<platform::Error> error = manager.error;
        return [self, list, error] {
            // A failed load leaves no list, so the next appearance asks again.
            if (error)
                self->recommendActionList_.reset();
            else
                self->recommendActionList_ = list;
            self->recommendError_ = error;
        };
    });
}

void TraveViewController::loadHud()
{
    if (ProgressHUD::isRunning(view(), kNormalTag))
        return;
    const std::optional<Area> area = CoreManager::queryLastArea();
    const std::optional<QString> code = area ? area->areaCode : std::nullopt;
    ProgressHUD *hud = makeHud(kNormalTag, QStringLiteral("正在加载数据"));
    // Recorded when the request starts, so viewWillAppear compares with the city asked for, even
    // while the load runs or after it failed.
    areaCode_ = code;
    QPointer<TraveViewController> self(this);
    hud->showWhileExecuting([self, code]() -> ProgressHUD::Commit {
        CoreManager manager;
        // A failed request answers an empty list, which stands as this city's
        // list until the city changes.
        const QList<ActionInfo> list = manager.queryNormalActionInfosByAreaCode(code, kEventTypeCode);
        const std::optional<platform::Error> error = manager.error;
        return [self, list, error] {
            // Unlike the banner, the list is stored whether or not the error is set.
            self->travel_Actions_ = list;
            self->normalError_ = error;
        };
    });
}

void TraveViewController::hudWasHidden(ProgressHUD *hud)
{
    // Any overlay not tagged kRecommendTag is taken as the table's.
    const bool banner = hud->tag == kRecommendTag;
    std::optional<platform::Error> &error = banner ? recommendError_ : normalError_;
    // The view shows what the load left, after a failure too.
    if (banner) {
        if (photosView)
            photosView->reloadData();
    } else if (tav_list) {
        tav_list->reloadData();
    }
    // The alert comes after the reload, so the view is already current when it shows.
    UITools::alertError(error);
}

// ---- Table -------------------------------------------------------------------

int TraveViewController::numberOfRowsInSection(platform::UITableView *, int)
{
    // No rows before the first answer.
    return travel_Actions_ ? int(travel_Actions_->size()) : 0;
}

double TraveViewController::heightForRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    // 77 is the base height, and rows outside the list get just that. Example: a sub height of 23
    // gives 100.
    if (!travel_Actions_ || indexPath.row >= travel_Actions_->size())
        return 77.0;
    return ActionListCell::getCellSubHeigth(travel_Actions_->at(indexPath.row)) + 77.0;
}

platform::UITableViewCell *TraveViewController::cellForRowAtIndexPath(platform::UITableView *,
                                                                      const platform::IndexPath &indexPath)
{
    // No list, a row out of range or a nib that fails to load all yield no cell.
    if (!travel_Actions_ || indexPath.row >= travel_Actions_->size())
        return nullptr;
    ActionListCell *cell = ActionListCell::_cellFromNib();
    if (!cell)
        return nullptr;
    cell->initWithAction(travel_Actions_->at(indexPath.row));
    // The table only hides the cells it no longer shows; the row's older cell goes here.
    if (QPointer<ActionListCell> old = rowCells_.value(indexPath.row))
        old->deleteLater();
    // The guarded pointers mean a cell already deleted elsewhere reads back as null and is
    // skipped.
    rowCells_.insert(indexPath.row, cell);
    return cell;
}

void TraveViewController::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    // Taps on rows past the list are ignored.
    if (travel_Actions_ && indexPath.row < travel_Actions_->size())
        openAction(travel_Actions_->at(indexPath.row));
}

// ---- Banner ------------------------------------------------------------------

std::optional<int> TraveViewController::numberViewOfPageGirdView(PageGirdView *)
{
    // No banner pages until the recommended list has loaded.
    return recommendActionList_ ? int(recommendActionList_->size()) : 0;
}

QWidget *TraveViewController::viewWithIndex(int index, PageGirdView *grid)
{
    // Each page is a new button sized from the grid outlet, or from the calling grid when the
    // outlet is missing. Its click passes the button itself, so eventbanner::tapped can map it
    // back to the event.
    MYUIButton *button =
        eventbanner::item(recommendActionList_, index, photosView ? photosView->geometry() : grid->geometry());
    connect(button, &QAbstractButton::clicked, this, [this, button] { didImageSelected(button); });
    return button;
}

std::optional<QString> TraveViewController::titleWithPage(int page)
{
    return eventbanner::title(recommendActionList_, page);
}

void TraveViewController::didImageSelected(QObject *sender)
{
    // Nothing opens when the sender maps to no event.
    if (const std::optional<ActionInfo> action = eventbanner::tapped(recommendActionList_, sender))
        openAction(*action);
}

// ---- Other screens -------------------------------------------------------------

void TraveViewController::openAction(const ActionInfo &action)
{
    // A single event goes straight to the player, with only the event filled in.
    if (action.isSingle()) {
        presentPlayer(this, PlayerInput{.actionInfo = action});
        return;
    }
    // Any other event gets its page pushed, with the event copied in.
    auto *page = new ActionPageViewController(QStringLiteral("ActionPageViewController"));
    page->actionInfo = action;
    pushScreen(this, page);
}

void TraveViewController::modeChange(QObject *)
{
    auto *sheet = new platform::UIActionSheet(QStringLiteral("请选择"), QStringLiteral("附近"), QStringLiteral("常用"),
                                              {QStringLiteral("最近")});
    sheet->show();
}

