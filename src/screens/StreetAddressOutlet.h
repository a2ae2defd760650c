#pragma once

#include "screens/AddressLocating.h"

#include <QLabel>
#include <memory>

class LocationKit;

// Where the user stands, as the camera-list screens show it: the address label
// of the interface file and the lookup that fills it.
struct StreetAddressOutlet {
    QLabel *lb_address = nullptr;
    std::shared_ptr<LocationKit> locationKit() const { return locating_.locationKit(); }

protected:
    AddressLocating locating_;
};
