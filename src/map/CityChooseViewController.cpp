/*
 * Lists one province's cities for the chooser; a pick stores the city and returns straight to the
 * navigation root.
 */
#include "map/CityChooseViewController.h"

#include "core/manager/CoreManager.h"
#include "platform/uikit/NavigationController.h"

CityChooseViewController::CityChooseViewController(QObject *parent)
    : AreaChooser(QStringLiteral("CityChooseViewController"), parent)
{
}

void CityChooseViewController::viewDidLoad()
{
    AreaChooser::viewDidLoad();
    if (!parentCode)
        return;
    // Copied so the background task holds its own code rather than reading the screen's member
    // later.
    const std::optional<QString> province = parentCode;
    loadAreas([province](CoreManager &manager) { return manager.queryCitysByProvincesCode(province); });
}

void CityChooseViewController::didSelectRowAtIndexPath(platform::UITableView *, const platform::IndexPath &indexPath)
{
    // A row at or past the end of the list picks nothing.
    if (indexPath.row >= areas.size())
        return;
    chooseArea(areas.at(indexPath.row));
    if (platform::NavigationController *nav = navigationController())
        nav->popToRootViewControllerAnimated(true);
}
