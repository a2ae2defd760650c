/*
 * Lists every province for the chooser; a pick pushes the city list for that province's code.
 */
#include "map/ProvinceChooseViewController.h"

#include "core/manager/CoreManager.h"
#include "map/CityChooseViewController.h"
#include "platform/uikit/NavigationController.h"

ProvinceChooseViewController::ProvinceChooseViewController(QObject *parent)
    : AreaChooser(QStringLiteral("ProvinceChooseViewController"), parent)
{
}

void ProvinceChooseViewController::viewDidLoad()
{
    AreaChooser::viewDidLoad();
    loadAreas([](CoreManager &manager) { return manager.queryProvinces(); });
}

void ProvinceChooseViewController::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    if (indexPath.row >= areas.size())
        return;
    auto *cities = new CityChooseViewController;
    // An area without a code leaves parentCode empty, and the city screen then loads nothing.
    cities->parentCode = areas.at(indexPath.row).areaCode;
    if (platform::NavigationController *nav = navigationController())
        nav->pushViewController(cities, true);
    else
        delete cities;
}
