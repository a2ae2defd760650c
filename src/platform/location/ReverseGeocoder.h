#pragma once

#include "platform/foundation/Error.h"
#include "platform/location/Location.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Turns a position into placemarks. One request at a time; its completion
// runs once, on the main thread, unless it is cancelled first. Destroying the
// geocoder cancels what it was doing.
class ReverseGeocoder {
public:
    using Completion = std::function<void(const QList<Placemark> &placemarks, const std::optional<Error> &error)>;

    virtual ~ReverseGeocoder();
    virtual void reverseGeocodeLocation(const Location &location, Completion completion) = 0;
    virtual void cancelGeocode() = 0;
    virtual bool isGeocoding() const = 0;

    // The platform's geocoder (or the one LocationServices installs).
    static std::unique_ptr<ReverseGeocoder> create();
};

} // namespace platform
