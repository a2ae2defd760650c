#pragma once

#include "map/AreaChooser.h"

// Every province, each with its camera count; a row leads to its cities.
class ProvinceChooseViewController : public AreaChooser {
    Q_OBJECT
public:
    explicit ProvinceChooseViewController(QObject *parent = nullptr);

    void viewDidLoad() override;

    int numberOfRowsInSection(platform::UITableView *, int) override { return int(areas.size()); }
    platform::UITableViewCell *cellForRowAtIndexPath(platform::UITableView *tableView,
                                                     const platform::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;
};
