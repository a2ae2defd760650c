#pragma once

#include "core/entity/Varlo.h"
#include "platform/mapkit/Annotation.h"

#include <memory>
#include <optional>

// One camera pin: the camera's position, its name as the callout's title, and
// the camera itself for the player.
class POI : public platform::Annotation {
public:
    // A pin for the camera, or none when its latitude or longitude is not a
    // usable position (see coordinateOf).
    static std::shared_ptr<POI> initWithVarlo(const Varlo &varlo);
    // A pin with a position only.
    static std::shared_ptr<POI> initWithCoords(const platform::GeoCoordinate &coordinate);

    // The position that latitude and longitude texts give: both present,
    // numbers, finite and within range (latitude -90 to 90, longitude -180 to
    // 180). Junk read as 0 would put the pin in the sea off Africa.
    static std::optional<platform::GeoCoordinate> coordinateOf(const std::optional<QString> &latitude,
                                                               const std::optional<QString> &longitude);

    platform::GeoCoordinate coordinate() const override { return coordinate_; }
    QString title() const override { return title_.value_or(QString()); }
    QString subtitle() const override { return subtitle_.value_or(QString()); }
    void setTitle(const std::optional<QString> &title) { title_ = title; }
    void setSubtitle(const std::optional<QString> &subtitle) { subtitle_ = subtitle; }
    const std::optional<Varlo> &varlo() const { return varlo_; }

private:
    platform::GeoCoordinate coordinate_;
    std::optional<QString> title_;
    std::optional<QString> subtitle_;
    std::optional<Varlo> varlo_;
};
