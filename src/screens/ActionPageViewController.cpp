/*
 * Runs an event's page. On load it takes the interface file's outlets and moves the scroll view's
 * named children into the scrolling content. It fills the picture and the name, and makes itself
 * the data source of the video grid and of the camera list. Each appearance starts, through
 * EventPageController, whichever part is still absent: the videos under an overlay tagged 111, or
 * the page under tag 0. When an overlay goes away, hudWasHidden picks that part's error by the
 * tag. On success it lays out the video section or rebuilds the camera rows.
 */
#include "screens/ActionPageViewController.h"

#include "core/utils/UITools.h"
#include "platform/uikit/ImageLoader.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "player/PlayerPresenting.h"

#include <QLabel>
#include <QPainterPath>
#include <QRegion>

using platform::ProgressHUD;

namespace {
// Tag of the page load's overlay; any tag other than kVideoTag counts as the page in hudWasHidden.
constexpr int kPageTag = 0;
constexpr int kVideoTag = 111;
// Full scroll content height with the video strip shown; layoutVideos subtracts the strip's height
// when there are no videos.
constexpr double kContentHeight = 470;
// Frame of the camera section under the video strip, which starts at y 138; kCamerasAtTop is the
// same size moved to y 0.
const QRect kCamerasBelowVideos(0, 138, 320, 213);
const QRect kCamerasAtTop(0, 0, 320, 213);
// Dynamic property name on grid tiles that carries the video's index to didVideoSelected; the
// camera selection reads the same property from its sender.
const char *kTagProperty = "tag";
} // namespace

ActionPageViewController::ActionPageViewController(const QString &nibName, QObject *parent)
    : EventPageController(nibName, parent)
{
    PageGirdView::registerForInterfaceFiles();
}

void ActionPageViewController::viewDidLoad()
{
    // The base class runs first, so the outlet lookups below run after the view has loaded.
    EventPageController::viewDidLoad();
    vedioGirdView = outlet<PageGirdView>("vedioGirdView");
    varloTableView = outlet<platform::UITableView>("varloTableView");
    imageView = outlet<platform::UIImageView>("imageView");
    traveNameLable = outlet<QLabel>("traveNameLable");
    traveIntroLable = outlet<QLabel>("traveIntroLable");
    scrollerView = outlet<platform::UIScrollView>("scrollerView");
    // Must come before the later outlet lookups, so that the views they find already sit in the
    // scrolling content.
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
    // Only missing parts are requested, so a part that loaded earlier is not fetched again. A
    // repeated request while its overlay still runs is ignored by the loaders.
    EventPageController::viewWillAppear(animated);
    if (!videoArray_)
        showHudVideo();
    if (!pageInfo_)
        showHud();
}

// ---- Loads -------------------------------------------------------------------

void ActionPageViewController::showHudVideo()
{
    loadVideos(kVideoTag, actionInfo ? actionInfo->actionId : std::nullopt);
}

void ActionPageViewController::showHud()
{
    // Without actionInfo a default ActionInfo is queried. true marks favourites of the chosen
    // city, and the callback stores the page only on success.
    loadPage(kPageTag, actionInfo.value_or(ActionInfo{}), true, [this](const ActionPageInfo &page) { pageInfo_ = page; });
}

void ActionPageViewController::hudWasHidden(ProgressHUD *hud)
{
    // A part that failed stays absent and is asked for again at the next appearance.
    if (UITools::alertError(hud->tag == kVideoTag ? videoError_ : pageError_))
        return;
    // Picks the part by the overlay's tag: 111 means videos, anything else means the page.
    if (hud->tag == kVideoTag) {
        layoutVideos();
        return;
    }
    // Rows are rebuilt from pageInfo_ (through pageCameras) before the table reloads, so row
    // counts and heights match the new list.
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
    // The video strip's room is given up once, however often the videos come.
    const bool stripShown =
        endTopView && !(endTopView->testAttribute(Qt::WA_WState_ExplicitShowHide) && endTopView->isHidden());
    if (endTopView)
        endTopView->hide();
    if (endDownView)
        endDownView->setGeometry(kCamerasAtTop);
    if (scrollerView && stripShown) {
        const QSizeF size = scrollerView->contentSize();
        // Width is fixed at 320 here, unlike the initial size, which used the scroll view's own
        // width.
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
    // A grid other than the video grid is left to the default (nullopt); the video grid with no
    // list yet has 0 tiles.
    if (grid != vedioGirdView)
        return std::nullopt;
    return videoArray_ ? int(videoArray_->size()) : 0;
}

QWidget *ActionPageViewController::viewWithIndex(int index, PageGirdView *grid)
{
    // Returns nullptr for another grid or an index outside the current video list.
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
    // Clips the 120 x 80 black tile to a rectangle with 10-point rounded corners.
    tile->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    tile->setProperty(kTagProperty, index);
    // The click hands the tile itself to didVideoSelected, which reads the index back from the
    // tile's "tag" property.
    connect(tile, &QAbstractButton::clicked, this, [this, tile] { didVideoSelected(tile); });
    platform::ImageLoader::shared().setImage(tile, QUrl(videoArray_->at(index).imgUrl.value_or(QString())));
    return tile;
}

std::optional<bool> ActionPageViewController::pageActiveOfPageGirdView(PageGirdView *grid)
{
    if (grid != vedioGirdView)
        return std::nullopt;
    // Returns true unless the grid's own "tag" property holds 1; a grid without the property reads
    // as 0, which gives true.
    return grid->property(kTagProperty).toInt() != 1;
}

void ActionPageViewController::didVideoSelected(QObject *sender)
{
    // A null sender gives -1, which the range check below rejects, as it does any index past the
    // list.
    const int index = sender ? sender->property(kTagProperty).toInt() : -1;
    if (!videoArray_ || index < 0 || index >= videoArray_->size())
        return;
    presentPlayer(this, PlayerInput{.videoInfo = videoArray_->at(index)});
}

void ActionPageViewController::didVarloSelected(QObject *sender)
{
    // Same index rule as didVideoSelected, but checked against the page's camera list.
    const int index = sender ? sender->property(kTagProperty).toInt() : -1;
    if (!pageInfo_ || index < 0 || index >= pageInfo_->varlolist.size())
        return;
    // The event's camera grid leaves the history as it is; its rows write it.
    showVideo(pageInfo_->varlolist.at(index), false);
}
