#pragma once

#include "core/utils/LocationKitDelegate.h"
#include "map/AreaChooser.h"

#include <memory>

class LocationKit;

// The city chooser the tabs push: the city the user is in, the cities that
// have cameras (with their counts), and a way to the full province and city
// lists. The choice goes back through the settings ("KEY_LASTAREA") and the
// shared state; the tab reads it when it shows again.
//
// The located city and the location state outlive the screen: the state of a
// services-off answer is shown again at the next opening, while the city is
// looked for anew each time.
class SuperCityChooseViewController : public AreaChooser, public LocationKitDelegate {
    Q_OBJECT
public:
    // The location states of the first row.
    enum LocalState { Locating = 0, Located = 2, Failed = -1, ServicesOff = -2 };

    explicit SuperCityChooseViewController(const QString &nibName = QStringLiteral("SuperCityChooseViewController"),
                                           QObject *parent = nullptr);
    ~SuperCityChooseViewController() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // Starts a fresh location request.
    void getMapLocation();
    void reloadTableView();

    // Table.
    int numberOfSectionsInTableView(platform::UITableView *) override { return 3; }
    int numberOfRowsInSection(platform::UITableView *tableView, int section) override;
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;
    QWidget *viewForHeaderInSection(platform::UITableView *tableView, int section) override;

    // Location.
    void locationAddressFinded(LocationKit *kit) override;
    void locationServerClosed(LocationKit *kit) override;
    void locationUpdatingError(LocationKit *kit) override;

    // The process-wide location state and located city.
    static int static_localstate();
    static void setStatic_localstate(int state);
    static std::optional<Area> static_currentCity();

    std::shared_ptr<LocationKit> locationKit() const { return _locationKit; }

private:
    void dropLocationKit();

    std::shared_ptr<LocationKit> _locationKit;
};
