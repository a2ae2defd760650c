/*
 * Provides the shared machinery of an event page. Each load runs under a progress overlay
 * identified by a tag, is skipped while an overlay with that tag is still running, and queries
 * through a fresh CoreManager. It returns a commit that records the error and stores the result
 * only on success. The subclass supplies the camera list through pageCameras; refushCells marks
 * its favourites and rebuilds the rows, and the table callbacks read from those rows. A selected
 * row opens the player for that camera.
 */
#include "screens/EventPageController.h"

#include "core/manager/CoreManager.h"
#include "core/utils/UITools.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "player/PlayerPresenting.h"
#include "screens/RoadRows.h"
#include "screens/ScreenNavigation.h"

void markFavouritesOfChosenCity(QList<Varlo> &varlos)
{
    const std::optional<Area> area = CoreManager::queryLastArea();
    // Favourites are matched within the chosen area's code, or with no area code when none is
    // chosen.
    CoreManager::varloSetFav(varlos, std::nullopt, area ? area->areaCode : std::nullopt);
}

EventPageController::~EventPageController() = default;

void EventPageController::adoptScrollContent(platform::UIScrollView *scrollView)
{
    if (!scrollView)
        return;
    const QList<QWidget *> children = scrollView->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // The content view itself and unnamed children stay where they are; only named views are
        // moved.
        if (child == scrollView->contentView() || child->objectName().isEmpty())
            continue;
        // Reparenting hides a Qt widget, so the explicit-hide state is read first and restored
        // after the move.
        const bool hidden = child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->isHidden();
        scrollView->addSubview(child);
        child->setHidden(hidden);
    }
}

namespace {
platform::ProgressHUD *makeHud(EventPageController *screen, int tag)
{
    auto *hud = new platform::ProgressHUD(screen->view());
    hud->addToView();
    hud->setDelegate(screen);
    // The tag lets the delegate's hudWasHidden tell which load ended.
    hud->tag = tag;
    hud->setLabelText(QStringLiteral("数据加载中..."));
    return hud;
}
} // namespace

void EventPageController::loadPage(int tag, const ActionInfo &action, bool markFavourites,
                                   std::function<void(const ActionPageInfo &)> store)
{
    // A load under way counts as present: the page appearing again waits for it.
    if (platform::ProgressHUD::isRunning(view(), tag))
        return;
    QPointer<EventPageController> self(this);
    makeHud(this, tag)->showWhileExecuting([self, action, markFavourites, store]() -> platform::ProgressHUD::Commit {
        CoreManager manager;
        // A failed query leaves a default page, which is never stored because the error check
        // below skips it.
        ActionPageInfo page = manager.queryActionPageInfo(action).value_or(ActionPageInfo{});
        const std::optional<platform::Error> error = manager.error;
        if (!error && markFavourites)
            markFavouritesOfChosenCity(page.varlolist);
        if (!error)
            RoadRows::measureAhead(page.varlolist);
        return [self, page, error, store] {
            // The error is always overwritten, so a success clears an earlier failure of the same
            // part.
            self->pageError_ = error;
            if (!error)
                store(page);
        };
    });
}

void EventPageController::loadVideos(int tag, const std::optional<QString> &actionId)
{
    if (platform::ProgressHUD::isRunning(view(), tag))
        return;
    QPointer<EventPageController> self(this);
    makeHud(this, tag)->showWhileExecuting([self, actionId]() -> platform::ProgressHUD::Commit {
        CoreManager manager;
        const QList<VideoInfo> videos = manager.queryVideosByActionId(actionId);
        const std::optional<platform::Error> error = manager.error;
        return [self, videos, error] {
            self->videoError_ = error;
            if (!error)
                self->videoArray_ = videos;
        };
    });
}

void EventPageController::refushCells()
{
    QList<Varlo> *cameras = pageCameras();
    if (!cameras)
        return;
    markFavouritesOfChosenCity(*cameras);
    // Rows rebuild from the subclass's list after favourites are re-marked; with no list they keep
    // their previous contents.
    rows_.reset(cameras, this);
}

int EventPageController::numberOfRowsInSection(platform::UITableView *, int)
{
    return rows_.count();
}

double EventPageController::heightForRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    return rows_.height(indexPath.row);
}

platform::UITableViewCell *EventPageController::cellForRowAtIndexPath(platform::UITableView *tableView,
                                                                      const platform::IndexPath &indexPath)
{
    return rows_.cell(tableView, indexPath.row);
}

void EventPageController::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    QList<Varlo> *cameras = pageCameras();
    // A row outside the current camera list does nothing.
    if (!cameras || indexPath.row < 0 || indexPath.row >= cameras->size())
        return;
    showVideo(cameras->at(indexPath.row));
}

void EventPageController::showVideo(const Varlo &varlo, bool addsToHistory)
{
    presentPlayer(this, PlayerInput{.varlo = varlo, .addsToHistory = addsToHistory});
}

void EventPageController::backAction(QObject *)
{
    // Leaves the page by popping it from the navigation stack.
    popScreen(this);
}
