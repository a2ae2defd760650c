#pragma once

#include "core/entity/ActionInfo.h"
#include "core/entity/ActionPageInfo.h"
#include "core/entity/VideoInfo.h"
#include "platform/foundation/Error.h"
#include "screens/EventPageController.h"
#include "screens/StreetAddressOutlet.h"

#include <QList>
#include <memory>
#include <optional>

class QLabel;
class LocationKit;
namespace platform {
class UIImageView;
class UIScrollView;
} // namespace platform

// An event's page, pushed by the home screen's banner: its picture (the
// banner placeholder until it arrives), its name and its cameras, with a map
// button that pins the cameras. A camera row writes the history and plays it.
class TraveMoreViewController : public EventPageController, public StreetAddressOutlet {
    Q_OBJECT
public:
    explicit TraveMoreViewController(const QString &nibName = QStringLiteral("TraveMoreViewController"),
                                     QObject *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void showHud();
    // Loads the event's videos; nothing on this screen starts it or shows them.
    void showHudVideo();
    void hudWasHidden(platform::ProgressHUD *hud) override;

    // Set by the opener before the screen is shown; let go once the page has
    // loaded, whose record keeps the event.
    std::optional<ActionInfo> actionInfo;

    const std::optional<ActionPageInfo> &actionPageInfo() const { return actionPageInfo_; }

    platform::UITableView *tableView = nullptr;
    platform::UIImageView *imageView = nullptr;
    QLabel *titleLable = nullptr;
    platform::UIScrollView *scrollView = nullptr;

public slots:
    void showMap(QObject *sender = nullptr);
    void reloadLoaction(QObject *sender = nullptr);

protected:
    QList<Varlo> *pageCameras() override;

private:
    std::optional<ActionPageInfo> actionPageInfo_;
};
