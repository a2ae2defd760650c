#pragma once

#include "platform/mapkit/MapTypes.h"

#include <QString>

namespace platform {

// Anything the map can pin: a position and the texts its callout shows.
class Annotation {
public:
    virtual ~Annotation() = default;
    virtual GeoCoordinate coordinate() const = 0;
    virtual QString title() const { return {}; }
    virtual QString subtitle() const { return {}; }
};

// The user's own position; the map owns the one instance and moves it as fixes
// arrive. Told apart from other annotations by its type.
class UserLocation : public Annotation {
public:
    GeoCoordinate coordinate() const override { return coordinate_; }
    QString title() const override { return title_; }
    void setCoordinate(const GeoCoordinate &c) { coordinate_ = c; }
    void setTitle(const QString &t) { title_ = t; }
    bool isUpdating() const { return updating_; }
    void setUpdating(bool u) { updating_ = u; }

private:
    GeoCoordinate coordinate_;
    QString title_;
    bool updating_ = false;
};

} // namespace platform
