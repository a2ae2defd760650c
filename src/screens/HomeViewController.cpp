/*
 * Drives the home tab through three background loads, each ending in hudWasHidden. The version
 * check runs on every appearance until a version is known and then leads to reloadData. reloadData
 * loads the list for the stored city and current mode unless that city's nearby list is already
 * held. A list load that did not fail then starts the banner load. Each task returns a commit that
 * stores its result and its own error on the screen, and shown_ decides which of the three lists
 * the table reads.
 */
#include "screens/HomeViewController.h"

#include "core/manager/CoreManager.h"
#include "core/utils/LocationKit.h"
#include "core/utils/ShareManager.h"
#include "core/utils/UITools.h"
#include "platform/uikit/ImageLoader.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "player/PlayerPresenting.h"
#include "screens/EventBanner.h"
#include "screens/HomeListCell.h"
#include "screens/MYUIButton.h"
#include "screens/ScreenNavigation.h"
#include "screens/TraveMoreViewController.h"
#include "screens/VersionPrompt.h"


#include <QEvent>
#include <QLabel>

using platform::ProgressHUD;
using platform::UIButton;

namespace {

// Tags tell hudWasHidden which load finished; the traffic alert's tag is checked only inside its
// own button callback.
constexpr int kListTag = 0;
constexpr int kActionTag = 111;
constexpr int kVersionTag = 321;
constexpr int kTrafficAlertTag = 111;

// The platform's dark grey (a third of white), darker than Qt's own.
const QColor kDarkGray(0x55, 0x55, 0x55);

// A dynamic property read from the tab buttons; modeOfTag maps 911, 912 and 913 to the nearby,
// recent and favourite lists and any other value to -1, which callers ignore.
const char *kModeTagProperty = "tag";

int modeOfTag(int tag)
{
    switch (tag) {
    case 911:
        return HomeListModeNearby;
    case 912:
        return HomeListModeRecent;
    case 913:
        return HomeListModeFav;
    default:
        return -1;
    }
}

} // namespace

HomeViewController::HomeViewController(const QString &nibName, QObject *parent)
    : CameraListViewController(nibName, parent)
{
    // Runs for both constructors, since the QObject-only one delegates here.
    PageGirdView::registerForInterfaceFiles();
}

HomeViewController::HomeViewController(QObject *parent)
    : HomeViewController(QStringLiteral("HomeViewController"), parent)
{
}

HomeViewController::~HomeViewController() = default;

// ---- Appearance --------------------------------------------------------------

void HomeViewController::viewDidLoad()
{
    // Runs first, so the base class's members used below, such as searchBar, are set before this
    // class reads them.
    CameraListViewController::viewDidLoad();
    photosView = outlet<PageGirdView>("photosView");
    tabImageView = outlet<platform::UIImageView>("tabImageView");
    if (searchBar)
        searchBar->setDelegate(this);
    if (photosView)
        photosView->setDataSource(this);

    // Every load of the view starts on the nearby list.
    orderType_ = HomeListModeNearby;
    if (photosView) {
        photosView->pageControllBackgroundColorStyle = 1;
        photosView->titleLabelStyle = 1;
    }
    showLiuLiang();
    reloadLoaction();
}

void HomeViewController::viewWillAppear(bool)
{
    // The list and banner loads follow from the version check's callback, not from here.
    updateVersion();
}

// ---- Loads -------------------------------------------------------------------

ProgressHUD *HomeViewController::makeHud(int tag, bool addToView, const QString &label)
{
    auto *hud = new ProgressHUD(view());
    if (addToView)
        hud->addToView();
    hud->setDelegate(this);
    hud->tag = tag;
    // A null label leaves the overlay without text, as the banner load asks.
    if (!label.isNull())
        hud->setLabelText(label);
    return hud;
}

void HomeViewController::updateVersion()
{
    // Once a version has been fetched, later appearances skip the check and go straight to the
    // list.
    if (version_) {
        reloadData();
        return;
    }
    // The check under way answers this appearance too.
    if (ProgressHUD::isRunning(view(), kVersionTag))
        return;
    ProgressHUD *hud = makeHud(kVersionTag, true, QStringLiteral("正在检查版本信息..."));
    QPointer<HomeViewController> self(this);
    // The task fetches with its own CoreManager and copies out the result and the error; the
    // commit writes them to the screen, and hudWasHidden reads them afterwards.
    hud->showWhileExecuting([self]() -> ProgressHUD::Commit {
        CoreManager manager;
        const std::optional<Version> version = manager.versionCheck();
        const std::optional<platform::Error> error = manager.error;
        return [self, version, error] {
            // An error wins over a version; with neither set, answerVersion finds no version and
            // goes straight to reloadData.
            if (error)
                self->versionError_ = error;
            else if (version)
                self->version_ = version;
        };
    });
}

void HomeViewController::reloadData()
{
    const std::optional<Area> area = CoreManager::queryLastArea();
    if (!area) {
        selectCity();
        return;
    }
    if (btn_city)
        btn_city->setText(area->areaName.value_or(QString()));
    // Only the nearby list of the same city is reused: with a nearby list held for city code A and
    // the stored city still A, the marks are refreshed and the table redrawn with no request. A
    // different city, a missing list, or the recent and favourite modes always load again.
    if (orderType_ == HomeListModeNearby && varloAll_ && areaCode_ && area->areaCode && *areaCode_ == *area->areaCode) {
        refushCells();
        if (tav_list)
            tav_list->reloadData();
    } else {
        loadHud();
    }
    // The tab look is brought up to date on both paths.
    upTabBtn();
}

void HomeViewController::refushCells()
{
    const std::optional<Area> area = CoreManager::queryLastArea();
    // With nothing shown (Shown::None), there is no list to mark.
    if (QList<Varlo> *list = shownList())
        CoreManager::varloSetFav(*list, std::nullopt, area ? area->areaCode : std::nullopt);
}

void HomeViewController::loadHud()
{
    const std::optional<Area> area = CoreManager::queryLastArea();
    if (!area) {
        // Nothing to load without a city; the chooser sets one.
        selectCity();
        return;
    }
    ProgressHUD *hud = makeHud(kListTag, true, QStringLiteral("正在加载数据..."));
    // areaCode_ is set before the load finishes; a failed nearby load resets varloAll_, so
    // reloadData's reuse test cannot pair a stale list with this code.
    areaCode_ = area->areaCode;
    ShareManager::getInstance().setArea(area);
    ShareManager::getInstance().setAreaCode(area->areaCode);

    QPointer<HomeViewController> self(this);
    // Mode and code are copied now, so a tab change during the load does not change what this task
    // fetches, and its commit sets shown_ for the mode it actually loaded.
    const int mode = orderType_;
    const std::optional<QString> code = area->areaCode;
    hud->showWhileExecuting([self, mode, code]() -> ProgressHUD::Commit {
        // The favourite marks follow the city stored in the settings now.
        auto markFavourites = [](QList<Varlo> &list) {
            const std::optional<Area> chosen = CoreManager::queryLastArea();
            CoreManager::varloSetFav(list, std::nullopt, chosen ? chosen->areaCode : std::nullopt);
        };
        if (mode == HomeListModeNearby) {
            CoreManager manager;
            QList<Varlo> list = manager.queryVarloByCityCode(code, std::nullopt, std::nullopt);
            Varlo::sortByJW(list);
            const std::optional<platform::Error> error = manager.error;
            // Marks are set only on a list that loaded without error.
            if (!error)
                markFavourites(list);
            return [self, list, error] {
                if (error) {
                    // A failed load is not the city's list: the next appearance asks again.
                    self->varloAll_.reset();
                    self->shown_ = Shown::None;
                    self->listError_ = error;
                } else {
                    self->varloAll_ = list;
                    self->shown_ = Shown::All;
                    self->listError_.reset();
                }
            };
        }
        // These lists have no manager error to report, so their commit always clears listError_.
        QList<Varlo> list = mode == HomeListModeRecent ? CoreManager::queryHistoryVarlosByTypeCode(std::nullopt, code)
                                                       : CoreManager::queryFavVarloByTypeCode(std::nullopt, code);
        markFavourites(list);
        return [self, mode, list] {
            if (mode == HomeListModeRecent) {
                self->varloList_history_ = list;
                self->shown_ = Shown::History;
            } else {
                self->varloList_fav_ = list;
                self->shown_ = Shown::Fav;
            }
            self->listError_.reset();
        };
    });
}

void HomeViewController::loadActionHud()
{
    const std::optional<Area> area = CoreManager::queryLastArea();
    // Made over the view but not added: the screen stays touchable meanwhile.
    ProgressHUD *hud = makeHud(kActionTag, false, QString());
    QPointer<HomeViewController> self(this);
    // Without a stored city, the banner is asked for with no area code.
    const std::optional<QString> code = area ? area->areaCode : std::nullopt;
    hud->showWhileExecuting([self, code]() -> ProgressHUD::Commit {
        CoreManager manager;
        const QList<ActionInfo> list = manager.queryHomePageActionInfosByAreaCode(code, std::nullopt);
        const std::optional<platform::Error> error = manager.error;
        return [self, list, error] {
            if (error) {
                self->actionError_ = error;
                // A failed banner load drops the list, so the grid then has zero pages.
                self->actionList_.reset();
            } else {
                self->actionList_ = list;
            }
        };
    });
}

void HomeViewController::hudWasHidden(ProgressHUD *hud)
{
    switch (hud->tag) {
    case kVersionTag:
        if (versionError_) {
            // A failed check is not the user's business, and it holds nothing
            // back: the list loads as if no newer version existed, so its own
            // failure tells the user what is wrong. The next appearance checks again.
            versionError_.reset();
            reloadData();
            return;
        }
        answerVersion();
        return;
    case kListTag:
        // The table is redrawn even after a failure, so a failed nearby load, which leaves nothing
        // shown, empties it.
        if (tav_list)
            tav_list->reloadData();
        // A reported failure stops the chain; the banner loads only after a list load that did not
        // fail.
        if (UITools::alertError(listError_))
            return;
        loadActionHud();
        return;
    case kActionTag:
        // The banner's failure is shown, but the grid is still redrawn, empty after a failure.
        UITools::alertError(actionError_);
        if (photosView)
            photosView->reloadData();
        return;
    default:
        return;
    }
}

void HomeViewController::answerVersion()
{
    // With no version, or none newer than the client's, the list loads at once; otherwise it loads
    // from the callback given to offerUpdate, and only while the screen still exists.
    if (!version_ || !VersionPrompt::isNewer(*version_)) {
        reloadData();
        return;
    }
    QPointer<HomeViewController> self(this);
    VersionPrompt::offerUpdate(*version_, [self] {
        if (self)
            self->reloadData();
    });
}

// ---- Modes ---------------------------------------------------------------------

void HomeViewController::modeChange(QObject *sender)
{
    // A null sender or a button without a known tag changes nothing.
    const int mode = sender ? modeOfTag(sender->property(kModeTagProperty).toInt()) : -1;
    if (mode < 0)
        return;
    // Another list is read from its first row.
    if (mode != orderType_ && tav_list)
        tav_list->setContentOffset(QPointF(0, 0));
    orderType_ = mode;
    upTabBtn();
    // The list loads again even when the current tab is tapped.
    loadHud();
}

void HomeViewController::upTabBtn()
{
    // Before the view exists there are no buttons to restyle.
    if (!isViewLoaded())
        return;
    UIButton *current = nullptr;
    // Every tagged tab button is reset to the plain look, and the one for orderType_ is kept to be
    // highlighted after the loop; untagged buttons are left alone.
    for (UIButton *button : view()->findChildren<UIButton *>()) {
        const int mode = modeOfTag(button->property(kModeTagProperty).toInt());
        if (mode < 0)
            continue;
        button->setBackgroundImage(QImage(), UIButton::Normal);
        button->setTitleColor(kDarkGray);
        if (mode == orderType_)
            current = button;
    }
    if (current) {
        current->setBackgroundImage(platform::UIImage::imageNamed(QStringLiteral("tab-on.png")), UIButton::Normal);
        current->setTitleColor(Qt::white);
    }
    if (tabImageView) {
        // The marker slides under the current tab: x 47 for nearby, 153 for favourites, and 254
        // for any other mode, which is recent.
        const int x = orderType_ == HomeListModeNearby ? 47 : orderType_ == HomeListModeFav ? 153 : 254;
        tabImageView->move(x, tabImageView->y());
    }
}

// ---- Table -----------------------------------------------------------------------

QList<Varlo> *HomeViewController::shownList()
{
    // Returns a pointer into the screen's own lists, so edits through it change the stored list;
    // it returns nullptr when nothing is shown or when the nearby list is absent.
    switch (shown_) {
    case Shown::All:
        return varloAll_ ? &*varloAll_ : nullptr;
    case Shown::History:
        return &varloList_history_;
    case Shown::Fav:
        return &varloList_fav_;
    case Shown::None:
        break;
    }
    return nullptr;
}

QList<Varlo> HomeViewController::varloList_show() const
{
    // shownList is non-const; the list is only read here and returned as a copy, or as an empty
    // list when nothing is shown.
    auto *self = const_cast<HomeViewController *>(this);
    const QList<Varlo> *list = self->shownList();
    return list ? *list : QList<Varlo>();
}

int HomeViewController::numberOfRowsInSection(platform::UITableView *, int)
{
    const QList<Varlo> *list = shownList();
    return list ? int(list->size()) : 0;
}

double HomeViewController::heightForRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    const QList<Varlo> *list = shownList();
    if (!list || indexPath.row >= list->size())
        return 71;
    // For example, a camera with an extra height of 20 gets a row of 91.
    return HomeListCell::getCellSubHeigth(list->at(indexPath.row)) + 71;
}

platform::UITableViewCell *HomeViewController::cellForRowAtIndexPath(platform::UITableView *tableView,
                                                                     const platform::IndexPath &indexPath)
{
    const QList<Varlo> *list = shownList();
    if (!list || indexPath.row >= list->size())
        return nullptr;
    const Varlo &varlo = list->at(indexPath.row);
    const double sub = HomeListCell::getCellSubHeigth(varlo);
    // Cells are pooled by extra height, so a cell is only reused for a camera with the same extra
    // height; an extra height of 20 gives the identifier "HomeListCell20.000000".
    const QString identifier = QString::asprintf("HomeListCell%f", sub);
    auto *cell = static_cast<HomeListCell *>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell)
        cell = new HomeListCell(platform::UITableViewCell::StyleDefault, identifier);
    // The delegate and callback are set again on dequeued cells too, since a reused cell may carry
    // another row's closure.
    cell->setDelegate(this);
    cell->initWithVarlo(varlo, varlo.typeName.value_or(QString()));
    // The row's star changes the camera the list holds too, as it would if the
    // row held the list's own record.
    const int row = indexPath.row;
    QPointer<HomeViewController> self(this);
    cell->favChanged = [self, row](const Varlo &changed) {
        if (!self)
            return;
        QList<Varlo> *shown = self->shownList();
        // The camera id is also checked, because the list may have been reloaded or switched since
        // the cell was filled.
        if (shown && row < shown->size() && (*shown)[row].varloId == changed.varloId)
            (*shown)[row].isFaved = changed.isFaved;
    };
    return cell;
}

void HomeViewController::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    const QList<Varlo> *list = shownList();
    if (!list || indexPath.row >= list->size())
        return;
    showVideo(list->at(indexPath.row));
}

// ---- Banner ------------------------------------------------------------------------

std::optional<int> HomeViewController::numberViewOfPageGirdView(PageGirdView *)
{
    // With no banner list, the grid has no pages.
    return actionList_ ? int(actionList_->size()) : 0;
}

QWidget *HomeViewController::viewWithIndex(int index, PageGirdView *grid)
{
    // The item is laid out in photosView's frame when that outlet exists, otherwise in the asking
    // grid's frame; each item is wired to didImageSelected.
    MYUIButton *button = eventbanner::item(actionList_, index, photosView ? photosView->geometry() : grid->geometry());
    connect(button, &QAbstractButton::clicked, this, [this, button] { didImageSelected(button); });
    return button;
}

std::optional<QString> HomeViewController::titleWithPage(int page)
{
    return eventbanner::title(actionList_, page);
}

void HomeViewController::didImageSelected(QObject *sender)
{
    // A sender that matches no banner item is ignored.
    const std::optional<ActionInfo> action = eventbanner::tapped(actionList_, sender);
    if (!action)
        return;
    // A single event plays directly; any other event opens its page.
    if (action->isSingle())
        showVideoByAction(*action);
    else
        showActionPageViewByAction(*action);
}

// ---- Other screens -------------------------------------------------------------------

void HomeViewController::showVideo(const Varlo &varlo)
{
    presentPlayer(this, PlayerInput{varlo});
}

void HomeViewController::showVideoByAction(const ActionInfo &actionInfo)
{
    presentPlayer(this, PlayerInput{std::nullopt, actionInfo});
}

void HomeViewController::showActionPageViewByAction(const ActionInfo &actionInfo)
{
    auto *page = new TraveMoreViewController(QStringLiteral("TraveMoreViewController"));
    // The event page gets its action before it is pushed.
    page->actionInfo = actionInfo;
    pushScreen(this, page);
}

void HomeViewController::selectCity(QObject *sender)
{
    // The banner stops turning before the base class opens the city chooser.
    if (photosView)
        photosView->endAction();
    CameraListViewController::selectCity(sender);
}

void HomeViewController::favSelected(HomeListCell *)
{
    // Only the favourites list reloads; in the other modes, the row's favChanged callback has
    // already updated the camera in place.
    if (orderType_ == HomeListModeFav)
        loadHud();
}

// ---- Traffic warning and location -----------------------------------------------------

void HomeViewController::showLiuLiang()
{
    // Once silenced, the warning is never shown again.
    if (CoreManager::noAllowAlert())
        return;
    auto *alert = new platform::UIAlertView(
        QStringLiteral("流量收费提示"),
        QStringLiteral("此操作需要连接到互联网，因此需要产生数据流量费用，收费标准请咨询所属运营商，是否继续？"),
        QStringLiteral("取消"), {QStringLiteral("不再提示")});
    alert->tag = kTrafficAlertTag;
    // Index 1, the button after cancel, silences the warning for good; the captured tag was just
    // set from kTrafficAlertTag, so only the index decides.
    alert->clickedButtonAtIndex = [tag = alert->tag](int index) {
        if (tag == kTrafficAlertTag && index == 1)
            CoreManager::setNoAllowAlert(true);
    };
    alert->show();
}

