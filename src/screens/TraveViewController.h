#pragma once

#include "core/entity/ActionInfo.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"
#include "screens/CameraListViewController.h"
#include "screens/PageGirdView.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <memory>
#include <optional>

class QLabel;
class LocationKit;
class ActionListCell;
namespace platform {
class UIButton;
} // namespace platform

// The events tab: the chosen city's featured events, the recommended ones as a
// banner turning every 2 s and the ordinary ones as a table. An event marked
// single opens the player straight away; any other opens its event page.
//
// The two lists load at once behind two overlays: the banner's (tag 111) and
// the table's (no tag). Each load keeps its own failure, so one load's alert
// is never shown, cleared or overwritten by the other load's callback.
class TraveViewController : public CameraListViewController, public PageGirdViewDataSource {
    Q_OBJECT
public:
    explicit TraveViewController(const QString &nibName = QStringLiteral("TraveViewController"),
                                 QObject *parent = nullptr);
    explicit TraveViewController(QObject *parent);
    ~TraveViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void loadActionHud();
    void loadHud();
    // Opens the event: the player for a single event, its page otherwise.
    void openAction(const ActionInfo &action);

    // The finished callback of both loads.
    void hudWasHidden(platform::ProgressHUD *hud) override;

    // Table of the ordinary events.
    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    double heightForRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    // Banner of the recommended events.
    std::optional<int> numberViewOfPageGirdView(PageGirdView *grid) override;
    QWidget *viewWithIndex(int index, PageGirdView *grid) override;
    std::optional<QString> titleWithPage(int page) override;
    std::optional<bool> pageActiveOfPageGirdView(PageGirdView *) override { return true; }
    std::optional<int> activeTimeOfPageGirdView(PageGirdView *) override { return 2; }

    // State, for tests.
    const std::optional<QList<ActionInfo>> &travel_Actions() const { return travel_Actions_; }
    const std::optional<QList<ActionInfo>> &recommendActionList() const { return recommendActionList_; }
    const std::optional<QString> &areaCode() const { return areaCode_; }

    PageGirdView *photosView = nullptr;

public slots:
    void showMap(QObject *sender = nullptr) {}
    void didImageSelected(QObject *sender);
    // Offers the list modes; no choice is acted on, a button only closes the sheet.
    void modeChange(QObject *sender = nullptr);

private:
    platform::ProgressHUD *makeHud(int tag, const QString &label);

    std::optional<QList<ActionInfo>> travel_Actions_;
    std::optional<QList<ActionInfo>> recommendActionList_;
    std::optional<QString> areaCode_;
    // The cell last made for each row; a newer one for the row lets it go.
    QMap<int, QPointer<ActionListCell>> rowCells_;

    // Each load's own failure, left by its task and reported by its callback.
    std::optional<platform::Error> recommendError_;
    std::optional<platform::Error> normalError_;
};
