/*
 * Gives the list tabs their shared behaviour. viewDidLoad binds the outlets, points the address
 * lookup at the address label, makes the screen the list's data source and delegate, and lets a
 * tap outside the search bar put the keyboard away. The button slots push the city chooser or the
 * login screen, or restart the location lookup. Both search bar buttons open the search for the
 * bar's text.
 */
#include "screens/CameraListViewController.h"

#include "core/manager/CoreManager.h"
#include "map/SuperCityChooseViewController.h"
#include "platform/uikit/UIButton.h"
#include "screens/CameraScreens.h"
#include "screens/KeyboardDismissal.h"
#include "screens/MemberLoginViewController.h"
#include "screens/ScreenNavigation.h"

void CameraListViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    btn_city = outlet<platform::UIButton>("btn_city");
    searchBar = outlet<platform::UISearchBar>("searchBar");
    lb_address = outlet<QLabel>("lb_address");
    // The label must be set before any lookup, or the lookup's texts would have nowhere to go.
    locating_.setLabel(lb_address);
    tav_list = outlet<platform::UITableView>("tav_list");
    if (tav_list) {
        tav_list->setDataSource(this);
        tav_list->setDelegate(this);
    }
    // Installed on the whole view with the search bar, so a tap anywhere outside the bar dismisses
    // its keyboard.
    KeyboardDismissal::install(view(), searchBar);
}

void CameraListViewController::loadCity()
{
    // The chooser is pushed only when no area has been chosen yet.
    if (!CoreManager::queryLastArea())
        selectCity();
}

void CameraListViewController::selectCity(QObject *)
{
    pushScreen(this, new SuperCityChooseViewController(QStringLiteral("SuperCityChooseViewController")));
}

void CameraListViewController::loginAction(QObject *)
{
    pushScreen(this, new MemberLoginViewController(QStringLiteral("MemberLoginViewController")));
}

void CameraListViewController::reloadLoaction(QObject *)
{
    locating_.reloadLoaction();
}

void CameraListViewController::searchBarSearchButtonClicked(platform::UISearchBar *bar)
{
    camerascreens::showSearch(this, bar);
}

void CameraListViewController::searchBarCancelButtonClicked(platform::UISearchBar *bar)
{
    // Cancel behaves exactly like search and opens the results for the current text.
    searchBarSearchButtonClicked(bar);
}
