#include "screens/TraveMoreViewController.h"

#include "core/manager/CoreManager.h"
#include "core/utils/LocationKit.h"
#include "core/utils/UITools.h"
#include "map/MyMapViewController.h"
#include "platform/uikit/ImageLoader.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"

#include <QLabel>

using platform::ProgressHUD;

namespace {
constexpr int kPageTag = 0;
// The video load's overlay has no tag of its own on this screen.
constexpr int kVideoTag = -1;
} // namespace

TraveMoreViewController::TraveMoreViewController(const QString &nibName, QObject *parent)
    : EventPageController(nibName, parent)
{
}

TraveMoreViewController::~TraveMoreViewController()
{
    if (locationKit_)
        locationKit_->setDelegate(nullptr);
}

void TraveMoreViewController::viewDidLoad()
{
    EventPageController::viewDidLoad();
    tableView = outlet<platform::UITableView>("tableView");
    imageView = outlet<platform::UIImageView>("imageView");
    titleLable = outlet<QLabel>("titleLable");
    lb_address = outlet<QLabel>("lb_address");
    scrollView = outlet<platform::UIScrollView>("scrollView");
    adoptScrollContent(scrollView);
    if (tableView) {
        tableView->setDataSource(this);
        tableView->setDelegate(this);
    }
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
    if (!actionPageInfo_)
        showHud();
}

void TraveMoreViewController::showHud()
{
    ProgressHUD *hud = makeHud(kPageTag);
    QPointer<TraveMoreViewController> self(this);
    const ActionInfo action = actionInfo.value_or(ActionInfo{});
    hud->showWhileExecuting([self, action]() -> ProgressHUD::Commit {
        CoreManager manager;
        const std::optional<ActionPageInfo> page = manager.queryActionPageInfo(action);
        const std::optional<platform::Error> error = manager.error;
        return [self, page, error] {
            self->pageError_ = error;
            if (error)
                return;
            self->actionInfo.reset();
            self->actionPageInfo_ = page.value_or(ActionPageInfo{});
        };
    });
}

void TraveMoreViewController::showHudVideo()
{
    ProgressHUD *hud = makeHud(kVideoTag);
    QPointer<TraveMoreViewController> self(this);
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

void TraveMoreViewController::hudWasHidden(ProgressHUD *hud)
{
    std::optional<platform::Error> &error = hud->tag == kVideoTag ? videoError_ : pageError_;
    if (error) {
        const platform::Error failure = *error;
        error.reset();
        UITools::easyAlert(UITools::getErrorMsg(failure), QStringLiteral("确定"));
        return;
    }
    if (hud->tag == kVideoTag)
        return;
    refushCells();
    if (tableView)
        tableView->reloadData();
}

QList<Varlo> *TraveMoreViewController::pageCameras()
{
    return actionPageInfo_ ? &actionPageInfo_->varlolist : nullptr;
}

void TraveMoreViewController::showMap(QObject *)
{
    auto *map = new MyMapViewController(QStringLiteral("MyMapViewController"));
    if (actionPageInfo_)
        map->varloList = actionPageInfo_->varlolist;
    platform::UIApplication::presentModalViewController(this, map, true);
}

// ---- Location ------------------------------------------------------------------

void TraveMoreViewController::reloadLoaction(QObject *)
{
    if (locationKit_)
        locationKit_->setDelegate(nullptr);
    locationKit_ = std::make_shared<LocationKit>();
    locationKit_->setDelegate(this);
    locationKit_->startUpdatingLocation();
}

void TraveMoreViewController::locationAddressFinded(LocationKit *kit)
{
    if (lb_address)
        lb_address->setText(kit->address().value_or(QString()));
}

void TraveMoreViewController::locationUpdatingError(LocationKit *)
{
    if (lb_address)
        lb_address->setText(QStringLiteral("获取位置信息失败"));
}

void TraveMoreViewController::updatingLocationStart(LocationKit *)
{
    if (lb_address)
        lb_address->setText(QStringLiteral("正在获取位置信息"));
}
