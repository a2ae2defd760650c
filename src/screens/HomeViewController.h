#pragma once

#include "core/entity/ActionInfo.h"
#include "core/entity/Area.h"
#include "core/entity/Varlo.h"
#include "core/entity/Version.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"
#include "screens/CameraListViewController.h"
#include "screens/HomeListCell.h"
#include "screens/PageGirdView.h"
#include "screens/VersionPrompt.h"

#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class LocationKit;
namespace platform {
class UIButton;
class UIImageView;
} // namespace platform

// The list modes of the home screen.
enum HomeListMode { HomeListModeFav = 0, HomeListModeRecent = 1, HomeListModeNearby = 2 };

// The home tab: the chosen city's cameras nearest first, or the recent or the
// favourite cameras; the city's featured events as a banner turning every 2 s;
// the street address; the version check and the data-traffic warning.
//
// Loads run in the background behind a progress overlay: the list (tag 0),
// the banner (111, no overlay shown) and the version check (321). Each load
// keeps its own error, so a banner load running while a list load starts never
// reports, clears or overwrites the list's failure.
class HomeViewController : public CameraListViewController,
                           public PageGirdViewDataSource,
                           public HomeListCellDelegate {
    Q_OBJECT
public:
    explicit HomeViewController(const QString &nibName = QStringLiteral("HomeViewController"), QObject *parent = nullptr);
    explicit HomeViewController(QObject *parent);
    ~HomeViewController() override;

    // The client's own build number, which the server's versions are compared with.
    static constexpr int kClientBuildNumber = VersionPrompt::kClientBuildNumber;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void updateVersion();
    void reloadData();
    void loadHud();
    void refushCells();
    void loadActionHud();
    void upTabBtn();
    void showLiuLiang();
    void showVideo(const Varlo &varlo);
    void showVideoByAction(const ActionInfo &actionInfo);
    void showActionPageViewByAction(const ActionInfo &actionInfo);

    // The finished callback of every load.
    void hudWasHidden(platform::ProgressHUD *hud) override;

    // Table.
    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    double heightForRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;
    // A row's star: the favourites list loads again, so a camera no longer a
    // favourite leaves it.
    void favSelected(HomeListCell *cell) override;

    // Banner.
    std::optional<int> numberViewOfPageGirdView(PageGirdView *grid) override;
    QWidget *viewWithIndex(int index, PageGirdView *grid) override;
    std::optional<QString> titleWithPage(int page) override;
    std::optional<bool> pageActiveOfPageGirdView(PageGirdView *) override { return true; }
    std::optional<int> activeTimeOfPageGirdView(PageGirdView *) override { return 2; }

    // State, for the tab bar and for tests.
    int orderType() const { return orderType_; }
    const std::optional<QList<Varlo>> &varloAll() const { return varloAll_; }
    const QList<Varlo> &varloList_history() const { return varloList_history_; }
    const QList<Varlo> &varloList_fav() const { return varloList_fav_; }
    // The list the table shows: one of the three, or none.
    QList<Varlo> varloList_show() const;
    const std::optional<QList<ActionInfo>> &actionList() const { return actionList_; }
    const std::optional<QString> &areaCode() const { return areaCode_; }
    const std::optional<Version> &version() const { return version_; }

    PageGirdView *photosView = nullptr;
    platform::UIImageView *tabImageView = nullptr;

public slots:
    void modeChange(QObject *sender);
    // The banner stops turning first.
    void selectCity(QObject *sender = nullptr) override;
    void didImageSelected(QObject *sender);

private:
    enum class Shown { None, All, History, Fav };

    platform::ProgressHUD *makeHud(int tag, bool addToView, const QString &label);
    void answerVersion();
    QList<Varlo> *shownList();

    int orderType_ = HomeListModeNearby;
    std::optional<QList<Varlo>> varloAll_;
    QList<Varlo> varloList_history_;
    QList<Varlo> varloList_fav_;
    Shown shown_ = Shown::None;
    std::optional<QList<ActionInfo>> actionList_;
    std::optional<QString> areaCode_;
    std::optional<Version> version_;

    // Each load's own failure, left by its task and reported by its callback.
    std::optional<platform::Error> versionError_;
    std::optional<platform::Error> listError_;
    std::optional<platform::Error> actionError_;
};
