#pragma once

#include "screens/AddressLocating.h"

#include <QLabel>
#include <memory>

class LocationKit;
namespace platform {
class UIButton;
class UISearchBar;
class UITableView;
} // namespace platform

// Where the user stands, as the camera-list screens show it: the address label
// of the interface file and the lookup that fills it.
struct StreetAddressOutlet {
    QLabel *lb_address = nullptr;
    std::shared_ptr<LocationKit> locationKit() const { return locating_.locationKit(); }

protected:
    AddressLocating locating_;
};

// The views over a camera-list tab's list: the city button and the search bar,
// the street address, and the list itself.
struct CameraListOutlets : StreetAddressOutlet {
    platform::UIButton *btn_city = nullptr;
    platform::UISearchBar *searchBar = nullptr;
    platform::UITableView *tav_list = nullptr;
};
