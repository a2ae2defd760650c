#pragma once

#include "core/entity/Area.h"
#include "core/entity/Varlo.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"
#include "screens/CameraListViewController.h"

#include <QList>
#include <memory>
#include <optional>

class QLabel;
class LocationKit;
namespace platform {
class UIButton;
}

// The road-conditions tab: the chosen city's road cameras, nearest first.
// Every appearance shows the city on its button, looks up the street where the
// user stands and loads the list again; the list of the load that finished
// last is the one shown.
class LuKuanViewController : public CameraListViewController {
    Q_OBJECT
public:
    explicit LuKuanViewController(QObject *parent = nullptr);
    ~LuKuanViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void loadHud();
    void showVideo(const Varlo &varlo);
    void hudWasHidden(platform::ProgressHUD *hud) override;

    // Table.
    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    double heightForRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    const QList<Varlo> &travel_varlos() const { return travel_varlos_; }

public slots:
    void showMap(QObject *sender = nullptr);

private:
    // The load task: the city's road cameras nearest first with their
    // favourite marks, or the failure.
    struct Loaded {
        QList<Varlo> varlos;
        std::optional<platform::Error> error;
    };
    static Loaded loadLukuanVarloList(const std::optional<Area> &area);
    static void refushCells(QList<Varlo> &varlos);

    QList<Varlo> travel_varlos_;
    std::optional<platform::Error> error_;
};
