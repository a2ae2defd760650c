/*
 * Turns a camera's latitude and longitude texts into a checked position, and builds map pins from
 * cameras or from bare positions.
 */
#include "map/POI.h"

#include <cmath>

std::optional<platform::GeoCoordinate> POI::coordinateOf(const std::optional<QString> &latitude,
                                                         const std::optional<QString> &longitude)
{
    // Text that is absent or only whitespace gives no position.
    if (!latitude || !longitude || latitude->trimmed().isEmpty() || longitude->trimmed().isEmpty())
        return std::nullopt;
    bool latOk = false;
    bool lonOk = false;
    const double lat = latitude->trimmed().toDouble(&latOk);
    const double lon = longitude->trimmed().toDouble(&lonOk);
    // For example " 91" trims to 91 and parses, but lies past 90, so it gives no position; "abc"
    // fails to parse.
    if (!latOk || !lonOk || !std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > 90.0
        || std::abs(lon) > 180.0)
        return std::nullopt;
    return platform::GeoCoordinate{lat, lon};
}

std::shared_ptr<POI> POI::initWithVarlo(const Varlo &varlo)
{
    const auto coordinate = coordinateOf(varlo.latitude, varlo.longitude);
    if (!coordinate)
        return nullptr;
    auto poi = std::make_shared<POI>();
    poi->coordinate_ = *coordinate;
    // The camera's name becomes the callout title, and the camera is kept so the callout button
    // can open it.
    poi->title_ = varlo.puName;
    poi->varlo_ = varlo;
    return poi;
}

std::shared_ptr<POI> POI::initWithCoords(const platform::GeoCoordinate &coordinate)
{
    auto poi = std::make_shared<POI>();
    poi->coordinate_ = coordinate;
    // Such a pin has no title, subtitle or camera.
    return poi;
}
