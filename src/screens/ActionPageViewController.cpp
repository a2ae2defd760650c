#include "screens/ActionPageViewController.h"

#include "core/manager/CoreManager.h"
#include "core/utils/UITools.h"
#include "platform/uikit/ImageLoader.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "screens/PlayerPresenting.h"

#include <QLabel>
#include <QPainterPath>
#include <QRegion>

using platform::ProgressHUD;

namespace {
constexpr int kPageTag = 0;
constexpr int kVideoTag = 111;
constexpr double kContentHeight = 470;
const QRect kCamerasBelowVideos(0, 138, 320, 213);
const QRect kCamerasAtTop(0, 0, 320, 213);
const char *kTagProperty = "tag";
} // namespace

ActionPageViewController::ActionPageViewController(const QString &nibName, QObject *parent)
    : EventPageController(nibName, parent)
{
    PageGirdView::registerForInterfaceFiles();
}

void ActionPageViewController::viewDidLoad()
{
    EventPageController::viewDidLoad();
    vedioGirdView = outlet<PageGirdView>("vedioGirdView");
    varloTableView = outlet<platform::UITableView>("varloTableView");
    imageView = outlet<platform::UIImageView>("imageView");
    traveNameLable = outlet<QLabel>("traveNameLable");
    traveIntroLable = outlet<QLabel>("traveIntroLable");
    scrollerView = outlet<platform::UIScrollView>("scrollerView");
    adoptScrollContent(scrollerView);
    endView = outlet<QWidget>("endView");
    endTopView = outlet<QWidget>("endTopView");
    endDownView = outlet<QWidget>("endDownView");
    if (vedioGirdView)
        vedioGirdView->setDataSource(this);
    if (varloTableView) {
        varloTableView->setDataSource(this);
        varloTableView->setDelegate(this);
    }
    if (imageView && actionInfo)
        platform::ImageLoader::shared().setImage(imageView, QUrl(actionInfo->imgUrl.value_or(QString())));
    if (traveNameLable)
        traveNameLable->setText(actionInfo ? actionInfo->actionName.value_or(QString()) : QString());
    if (scrollerView)
        scrollerView->setContentSize(QSizeF(scrollerView->width(), kContentHeight));
}

void ActionPageViewController::viewWillAppear(bool animated)
{
    EventPageController::viewWillAppear(animated);
    if (!videoArray_)
        showHudVideo();
    if (!pageInfo_)
        showHud();
}

// ---- Loads -------------------------------------------------------------------

void ActionPageViewController::showHudVideo()
{
    ProgressHUD *hud = makeHud(kVideoTag);
    QPointer<ActionPageViewController> self(this);
    const std::optional<QString> actionId = actionInfo ? actionInfo->actionId : std::nullopt;
    hud->showWhileExecuting([self, actionId]() -> ProgressHUD::Commit {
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

void ActionPageViewController::showHud()
{
    ProgressHUD *hud = makeHud(kPageTag);
    QPointer<ActionPageViewController> self(this);
    const ActionInfo action = actionInfo.value_or(ActionInfo{});
    hud->showWhileExecuting([self, action]() -> ProgressHUD::Commit {
        CoreManager manager;
        std::optional<ActionPageInfo> page = manager.queryActionPageInfo(action);
        const std::optional<platform::Error> error = manager.error;
        if (!error && page)
            markFavouritesOfChosenCity(page->varlolist);
        return [self, page, error] {
            self->pageError_ = error;
            if (!error)
                self->pageInfo_ = page.value_or(ActionPageInfo{});
        };
    });
}

void ActionPageViewController::hudWasHidden(ProgressHUD *hud)
{
    std::optional<platform::Error> &error = hud->tag == kVideoTag ? videoError_ : pageError_;
    if (error) {
        // The part stays absent and is asked for again at the next appearance.
        const platform::Error failure = *error;
        error.reset();
        UITools::easyAlert(UITools::getErrorMsg(failure), QStringLiteral("确定"));
        return;
    }
    if (hud->tag == kVideoTag) {
        layoutVideos();
        return;
    }
    refushCells();
    if (varloTableView)
        varloTableView->reloadData();
}

void ActionPageViewController::layoutVideos()
{
    if (videoArray_ && !videoArray_->isEmpty()) {
        if (vedioGirdView)
            vedioGirdView->reloadData();
        if (endTopView)
            endTopView->show();
        if (endDownView)
            endDownView->setGeometry(kCamerasBelowVideos);
        return;
    }
    if (endTopView)
        endTopView->hide();
    if (endDownView)
        endDownView->setGeometry(kCamerasAtTop);
    if (scrollerView && endTopView) {
        const QSizeF size = scrollerView->contentSize();
        scrollerView->setContentSize(QSizeF(320, size.height() - endTopView->height()));
    }
}

QList<Varlo> *ActionPageViewController::pageCameras()
{
    return pageInfo_ ? &pageInfo_->varlolist : nullptr;
}

// ---- Video grid ----------------------------------------------------------------

std::optional<int> ActionPageViewController::numberViewOfPageGirdView(PageGirdView *grid)
{
    if (grid != vedioGirdView)
        return std::nullopt;
    return videoArray_ ? int(videoArray_->size()) : 0;
}

QWidget *ActionPageViewController::viewWithIndex(int index, PageGirdView *grid)
{
    if (grid != vedioGirdView || !videoArray_ || index < 0 || index >= videoArray_->size())
        return nullptr;
    auto *tile = new platform::UIButton;
    tile->setGeometry(0, 0, 120, 80);
    tile->setAutoFillBackground(true);
    QPalette pal = tile->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::Button, Qt::black);
    tile->setPalette(pal);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(tile->rect()), 10, 10);
    tile->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    tile->setProperty(kTagProperty, index);
    connect(tile, &QAbstractButton::clicked, this, [this, tile] { didVideoSelected(tile); });
    platform::ImageLoader::shared().setImage(tile, QUrl(videoArray_->at(index).imgUrl.value_or(QString())));
    return tile;
}

std::optional<bool> ActionPageViewController::pageActiveOfPageGirdView(PageGirdView *grid)
{
    if (grid != vedioGirdView)
        return std::nullopt;
    return grid->property(kTagProperty).toInt() != 1;
}

void ActionPageViewController::didVideoSelected(QObject *sender)
{
    const int index = sender ? sender->property(kTagProperty).toInt() : -1;
    if (!videoArray_ || index < 0 || index >= videoArray_->size())
        return;
    presentPlayer(this, PlayerInput{std::nullopt, std::nullopt, videoArray_->at(index)});
}

void ActionPageViewController::didVarloSelected(QObject *sender)
{
    const int index = sender ? sender->property(kTagProperty).toInt() : -1;
    if (!pageInfo_ || index < 0 || index >= pageInfo_->varlolist.size())
        return;
    showVideo(pageInfo_->varlolist.at(index));
}
