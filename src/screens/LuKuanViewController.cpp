/*
 * Shows the chosen city's road cameras as a table. Each appearance updates the city button and
 * starts a load whose background task queries the cameras, sorts them with Varlo::sortByJW and
 * marks favourites. The HUD's commit stores the list or the error on the main thread, and
 * hudWasHidden then reloads the table and reports any error. Heights, cells, taps and the map all
 * read travel_varlos_ directly, so they follow the list of the last commit.
 */
#include "screens/LuKuanViewController.h"

#include "core/manager/CoreManager.h"
#include "core/utils/LocationKit.h"
#include "core/utils/UITools.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIButton.h"
#include "player/PlayerPresenting.h"
#include "screens/CameraScreens.h"
#include "screens/RoadListCell.h"
#include "screens/ScreenNavigation.h"

#include <QLabel>

using platform::ProgressHUD;

LuKuanViewController::LuKuanViewController(QObject *parent)
    : CameraListViewController(QStringLiteral("LuKuanViewController"), parent)
{
}

LuKuanViewController::~LuKuanViewController() = default;

void LuKuanViewController::viewDidLoad()
{
    CameraListViewController::viewDidLoad();
    if (searchBar)
        searchBar->setDelegate(this);
}

void LuKuanViewController::viewWillAppear(bool)
{
    // The city is read afresh on each appearance, so a city changed on another screen shows on the
    // button before the reload.
    const std::optional<Area> area = CoreManager::queryLastArea();
    if (btn_city)
        btn_city->setText(area ? area->areaName.value_or(QString()) : QString());
    locating_.showStreet();
    loadHud();
}

// ---- Load ----------------------------------------------------------------------

void LuKuanViewController::loadHud()
{
    // The list under way is the fresh one this appearance asks for.
    if (ProgressHUD::isRunning(view(), 0))
        return;
    auto *hud = new ProgressHUD(view());
    hud->addToView();
    hud->setDelegate(this);
    hud->setLabelText(QStringLiteral("正在加载数据"));
    QPointer<LuKuanViewController> self(this);
    // The area is read here on the main thread and copied into the task, so the query uses the
    // city chosen when the load started.
    const std::optional<Area> area = CoreManager::queryLastArea();
    hud->showWhileExecuting([self, area]() -> ProgressHUD::Commit {
        const Loaded loaded = loadLukuanVarloList(area);
        return [self, loaded] {
            // On failure the list is emptied rather than kept, so the table shows no rows next to
            // the error alert.
            self->error_ = loaded.error;
            self->travel_varlos_ = loaded.error ? QList<Varlo>() : loaded.varlos;
        };
    });
}

LuKuanViewController::Loaded LuKuanViewController::loadLukuanVarloList(const std::optional<Area> &area)
{
    CoreManager manager;
    Loaded loaded;
    loaded.varlos = manager.queryVarloByCityCode(area ? area->areaCode : std::nullopt, QStringLiteral("1"), std::nullopt);
    loaded.error = manager.error;
    // Sorting and favourite marks are done only on success; a failed query's list is thrown away
    // by the commit anyway.
    if (!loaded.error) {
        Varlo::sortByJW(loaded.varlos);
        refushCells(loaded.varlos);
    }
    return loaded;
}

void LuKuanViewController::refushCells(QList<Varlo> &varlos)
{
    // A favourite of the chosen city of any kind is marked.
    const std::optional<Area> area = CoreManager::queryLastArea();
    CoreManager::varloSetFav(varlos, std::nullopt, area ? area->areaCode : std::nullopt);
}

void LuKuanViewController::hudWasHidden(ProgressHUD *)
{
    if (tav_list)
        tav_list->reloadData();
    UITools::alertError(error_);
}

// ---- Table ------------------------------------------------------------------------

int LuKuanViewController::numberOfRowsInSection(platform::UITableView *, int)
{
    return int(travel_varlos_.size());
}

double LuKuanViewController::heightForRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    // A row past the end of the list gets only the base height of 71, with no extra added.
    if (indexPath.row >= travel_varlos_.size())
        return 71;
    return RoadListCell::getCellSubHeigth(travel_varlos_.at(indexPath.row)) + 71;
}

platform::UITableViewCell *LuKuanViewController::cellForRowAtIndexPath(platform::UITableView *tableView,
                                                                      const platform::IndexPath &indexPath)
{
    if (indexPath.row >= travel_varlos_.size())
        return nullptr;
    const Varlo &varlo = travel_varlos_.at(indexPath.row);
    // The reuse identifier carries the extra height, so a cell is only reused for a camera of the
    // same height; an extra of 20 gives "RoadListCell20.000000".
    const QString identifier = QString::asprintf("RoadListCell%f", RoadListCell::getCellSubHeigth(varlo));
    auto *cell = static_cast<RoadListCell *>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell)
        cell = new RoadListCell(platform::UITableViewCell::StyleDefault, identifier);
    cell->initWithVarlo(varlo, varlo.typeName.value_or(QString()));
    // The star changes the camera the list holds too, so a row that scrolls
    // out and back shows it as the user left it.
    const int row = indexPath.row;
    QPointer<LuKuanViewController> self(this);
    cell->favChanged = [self, row](const Varlo &changed) {
        // Both the row and the id are checked because a later load may have replaced the list; the
        // mark is then dropped rather than put on another camera.
        if (self && row < self->travel_varlos_.size() && self->travel_varlos_[row].varloId == changed.varloId)
            self->travel_varlos_[row].isFaved = changed.isFaved;
    };
    return cell;
}

void LuKuanViewController::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    if (indexPath.row >= travel_varlos_.size())
        return;
    showVideo(travel_varlos_.at(indexPath.row));
}

void LuKuanViewController::showVideo(const Varlo &varlo)
{
    presentPlayer(this, PlayerInput{varlo});
}

// ---- Actions ------------------------------------------------------------------------

void LuKuanViewController::showMap(QObject *)
{
    // The map gets the whole current list, in the table's order.
    camerascreens::showMap(this, travel_varlos_);
}
