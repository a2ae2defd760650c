/*
 * Builds a traffic tile overlay from the south-west and north-east corners of its box, its centre
 * and its image path, and gives the map rectangle it covers. The factory stores the box as two
 * opposite corners, which boundingMapRect turns into map points.
 */
#include "map/traffic/QRVTmcImageOverlay.h"

std::shared_ptr<QRVTmcImageOverlay> QRVTmcImageOverlay::initCoordinateWithmin(const platform::GeoCoordinate &minimum,
                                                                              const platform::GeoCoordinate &maximum,
                                                                              const platform::GeoCoordinate &center,
                                                                              const QString &imagePath)
{
    auto overlay = std::make_shared<QRVTmcImageOverlay>();
    // The upper origin takes the north latitude with the west longitude, and the lower origin
    // takes the south latitude with the east longitude.
    overlay->originUpper_ = {maximum.latitude, minimum.longitude};
    overlay->originLower_ = {minimum.latitude, maximum.longitude};
    overlay->_center = center;
    overlay->imagePath_ = imagePath;
    return overlay;
}

platform::MapRect QRVTmcImageOverlay::boundingMapRect() const
{
    const platform::MapPoint p1 = platform::mapPointForCoordinate(originUpper_);
    const platform::MapPoint p2 = platform::mapPointForCoordinate(originLower_);
    // The width and height are the differences of the two corner points, measured from the
    // north-west one.
    return platform::mapRectMake(p1.x, p1.y, p2.x - p1.x, p2.y - p1.y);
}
