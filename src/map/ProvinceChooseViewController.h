#pragma once

#include "map/AreaChooser.h"

// Every province, each with its camera count; a row leads to its cities.
class ProvinceChooseViewController : public AreaChooser {
    Q_OBJECT
public:
    explicit ProvinceChooseViewController(QObject *parent = nullptr);

    void viewDidLoad() override;

    void didSelectRowAtIndexPath(platform::UITableView *tableView, const platform::IndexPath &indexPath) override;
};
