/*
 * Picks the reverse geocoder: the factory LocationServices installs, else a Nominatim geocoder on
 * the configured base URL.
 */
#include "platform/location/ReverseGeocoder.h"

#include "platform/location/LocationManager.h"
#include "platform/location/NominatimGeocoder.h"

namespace platform {

ReverseGeocoder::~ReverseGeocoder() = default;

std::unique_ptr<ReverseGeocoder> ReverseGeocoder::create()
{
    // An installed but empty factory falls through to the default.
    if (const auto &make = LocationServices::installed().makeGeocoder)
        return make();
    return std::make_unique<NominatimGeocoder>(LocationServices::geocoderBaseUrl());
}

} // namespace platform
