#pragma once

#include "platform/mapkit/MapTypes.h"

#include <QRectF>
#include <memory>

class QPainter;

namespace platform {

class MapView;
class Overlay;

// Draws one overlay. The map hands it a painter in its own drawing space (view
// pixels, y growing downward) clipped to the overlay's rectangle.
class OverlayView {
public:
    explicit OverlayView(std::shared_ptr<Overlay> overlay);
    virtual ~OverlayView();

    const std::shared_ptr<Overlay> &overlay() const { return overlay_; }

    // The rectangle in the drawing space that a map rectangle covers now.
    QRectF rectForMapRect(const MapRect &rect) const;
    MapRect mapRectForRect(const QRectF &rect) const;

    // Called for every repaint that touches the overlay: mapRect is the part
    // being redrawn, zoomScale the view pixels per map point.
    virtual void drawMapRect(const MapRect &mapRect, double zoomScale, QPainter *context) = 0;

    // Asks the map to draw the overlay again.
    void setNeedsDisplay();

    MapView *mapView() const { return mapView_; }

private:
    friend class MapView;
    std::shared_ptr<Overlay> overlay_;
    MapView *mapView_ = nullptr;
};

} // namespace platform
