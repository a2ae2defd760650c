#pragma once

#include "platform/location/LocationManager.h"
#include "platform/mapkit/MapView.h"

namespace platform {

// Hands the fixes of a map view's own location manager to the map; failures
// leave the user's annotation where it was.
class UserLocationFeed : public LocationManagerDelegate {
public:
    explicit UserLocationFeed(MapView *map) : map_(map) {}
    void locationManagerDidUpdateToLocation(LocationManager *, const Location &location,
                                            const std::optional<Location> &) override
    {
        map_->updateUserLocation({location.coordinate.latitude, location.coordinate.longitude});
    }
    void locationManagerDidFailWithError(LocationManager *, const Error &) override {}

private:
    MapView *map_;
};

} // namespace platform
