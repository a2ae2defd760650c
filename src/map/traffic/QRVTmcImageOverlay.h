#pragma once

#include "platform/mapkit/Overlay.h"

#include <QString>

// One traffic tile on the map: its box, its centre and the image file to show.
// The map screen finds a tile's overlay by the tile key inside imagePath.
class QRVTmcImageOverlay : public platform::Overlay {
public:
    // minimum = (south latitude, west longitude), maximum = (north latitude, east longitude).
    static std::shared_ptr<QRVTmcImageOverlay> initCoordinateWithmin(const platform::GeoCoordinate &minimum,
                                                                     const platform::GeoCoordinate &maximum,
                                                                     const platform::GeoCoordinate &center,
                                                                     const QString &imagePath);

    platform::GeoCoordinate coordinate() const override { return _center; }
    // From the map point of the north-west corner to that of the south-east one.
    platform::MapRect boundingMapRect() const override;

    QString imagePath() const { return imagePath_; }
    void setImagePath(const QString &path) { imagePath_ = path; }

    platform::GeoCoordinate originUpper() const { return originUpper_; }
    platform::GeoCoordinate originLower() const { return originLower_; }

private:
    platform::GeoCoordinate _center;
    platform::GeoCoordinate originUpper_;
    platform::GeoCoordinate originLower_;
    QString imagePath_;
};
