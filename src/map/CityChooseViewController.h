#pragma once

#include "map/AreaChooser.h"

// The cities of one province, each with its camera count. Picking one makes it
// the chosen city and goes straight back to the tab that opened the choosers.
class CityChooseViewController : public AreaChooser {
    Q_OBJECT
public:
    explicit CityChooseViewController(QObject *parent = nullptr);

    void viewDidLoad() override;

    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;

    // The province's code, set before the screen is pushed; without one nothing is loaded.
    std::optional<QString> parentCode;
};
