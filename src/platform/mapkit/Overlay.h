#pragma once

#include "platform/mapkit/MapTypes.h"

namespace platform {

// Content that covers an area of the map (a traffic tile, ...). The map keeps
// the overlays it shows and asks its delegate for a view to draw each.
class Overlay {
public:
    virtual ~Overlay() = default;
    virtual GeoCoordinate coordinate() const = 0;
    virtual MapRect boundingMapRect() const = 0;
};

} // namespace platform
