/*
 * Loads an event's page behind a progress overlay and shows its picture, name and cameras,
 * together with the user's street address. viewDidLoad binds the interface file's outlets.
 * viewWillAppear starts the page load only while no page record is held. hudWasHidden refreshes
 * the cells once the page overlay closes without a reported error, and pageCameras gives the base
 * class the cameras of the loaded page.
 */
#include "screens/TraveMoreViewController.h"

#include "core/utils/UITools.h"
#include "platform/uikit/ImageLoader.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "screens/CameraScreens.h"

#include <QLabel>

using platform::ProgressHUD;

namespace {
// The tags tell hudWasHidden which load an overlay belonged to.
constexpr int kPageTag = 0;
// The video load's overlay has no tag of its own on this screen.
constexpr int kVideoTag = -1;
} // namespace

TraveMoreViewController::TraveMoreViewController(const QString &nibName, QObject *parent)
    : EventPageController(nibName, parent)
{
}

void TraveMoreViewController::viewDidLoad()
{
    EventPageController::viewDidLoad();
    tableView = outlet<platform::UITableView>("tableView");
    imageView = outlet<platform::UIImageView>("imageView");
    titleLable = outlet<QLabel>("titleLable");
    lb_address = outlet<QLabel>("lb_address");
    // The lookup writes into this label, so it is bound before viewWillAppear asks for the street.
    locating_.setLabel(lb_address);
    scrollView = outlet<platform::UIScrollView>("scrollView");
    adoptScrollContent(scrollView);
    if (tableView) {
        tableView->setDataSource(this);
        tableView->setDelegate(this);
    }
    // Without an event the image address is empty, and the banner placeholder stays.
    if (imageView)
        platform::ImageLoader::shared().setImage(imageView,
                                                 QUrl(actionInfo ? actionInfo->imgUrl.value_or(QString()) : QString()),
                                                 platform::UIImage::imageNamed(QStringLiteral("img_banner.png")));
    if (titleLable)
        titleLable->setText(actionInfo ? actionInfo->actionName.value_or(QString()) : QString());
    if (scrollView)
        scrollView->setContentSize(QSizeF(320, 480));
}

void TraveMoreViewController::viewWillAppear(bool animated)
{
    EventPageController::viewWillAppear(animated);
    locating_.showStreet();
    // Once a page record is held, appearing again does not reload it.
    if (!actionPageInfo_)
        showHud();
}

void TraveMoreViewController::showHud()
{
    // With no event an empty ActionInfo is sent. The callback is what ends the screen's hold on
    // actionInfo.
    loadPage(kPageTag, actionInfo.value_or(ActionInfo{}), false, [this](const ActionPageInfo &page) {
        // From here on the page record keeps the event.
        actionInfo.reset();
        actionPageInfo_ = page;
    });
}

void TraveMoreViewController::showHudVideo()
{
    loadVideos(kVideoTag, actionInfo ? actionInfo->actionId : std::nullopt);
}

void TraveMoreViewController::hudWasHidden(ProgressHUD *hud)
{
    // Stops when alertError returns true for the overlay's own error, or when the overlay was the
    // video load's. Only a page load with no reported error refreshes the cells and the table.
    if (UITools::alertError(hud->tag == kVideoTag ? videoError_ : pageError_) || hud->tag == kVideoTag)
        return;
    refushCells();
    if (tableView)
        tableView->reloadData();
}

QList<Varlo> *TraveMoreViewController::pageCameras()
{
    // Points into the held record, so it is valid only while that record is kept; nullptr before
    // the first page arrives.
    return actionPageInfo_ ? &actionPageInfo_->varlolist : nullptr;
}

void TraveMoreViewController::showMap(QObject *)
{
    // The map gets a copy of the page's cameras, or nothing before the page has loaded.
    camerascreens::showMap(this, actionPageInfo_ ? std::optional(actionPageInfo_->varlolist) : std::nullopt);
}

// ---- Location ------------------------------------------------------------------

void TraveMoreViewController::reloadLoaction(QObject *)
{
    locating_.reloadLoaction();
}
