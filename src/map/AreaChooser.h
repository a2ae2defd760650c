#pragma once

#include "core/entity/Area.h"
#include "platform/foundation/Error.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/ViewController.h"

#include <QList>
#include <functional>
#include <optional>

class CoreManager;
namespace platform {
class UIButton;
}

// What the three city choosers share: a table of areas under a bar with a way
// back, the tab bar hidden while they are shown, the area list loaded in the
// background, and the camera-count badge of an area row.
class AreaChooser : public platform::ViewController,
                    public platform::ProgressHUDDelegate,
                    public platform::UITableViewDataSource,
                    public platform::UITableViewDelegate {
    Q_OBJECT
public:
    explicit AreaChooser(const QString &nibName, QObject *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Table answers the choosers share: by default one row per area, each
    // with its count badge ("cityCell").
    double heightForRowAtIndexPath(platform::UITableView *, const platform::IndexPath &) override { return 44; }
    int numberOfRowsInSection(platform::UITableView *, int) override { return int(areas.size()); }
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;

    // Shows the load's failure once, or the areas.
    void hudWasHidden(platform::ProgressHUD *hud) override;

    platform::UITableView *tableView = nullptr;
    // The areas of the last load that succeeded.
    QList<Area> areas;
    // The failure of the last load until it is shown.
    std::optional<platform::Error> error;

    // Makes the count badge of an area row (no count yet).
    static platform::UIButton *makeCountBadge();
    // Shows the count on the badge: its own picture from 10 cameras up.
    static void fillCountBadge(platform::UIButton *badge, int count);
    // An area row of the identifier with its badge; reused when the table has one.
    platform::UITableViewCell *areaCell(platform::UITableView *tableView, const QString &identifier,
                                        const Area &area);

    // Makes the area the chosen city: the settings and the shared state.
    static void chooseArea(const Area &area);

public slots:
    void backAction(QObject *sender = nullptr);

protected:
    // Loads in the background under "正在加载数据": the task fetches the
    // areas with the manager it is given; a failure keeps the previous list.
    void loadAreas(std::function<QList<Area>(CoreManager &manager)> fetch);
    bool eventFilter(QObject *watched, QEvent *event) override;
};
