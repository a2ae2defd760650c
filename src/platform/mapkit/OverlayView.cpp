/*
 * Forwards an overlay view's coordinate conversions and redraw requests to the map view it is
 * attached to, answering with empty rectangles and doing nothing while it has none.
 */
#include "platform/mapkit/OverlayView.h"

#include "platform/mapkit/MapView.h"
#include "platform/mapkit/Overlay.h"

namespace platform {

OverlayView::OverlayView(std::shared_ptr<Overlay> overlay) : overlay_(std::move(overlay)) {}

OverlayView::~OverlayView() = default;

QRectF OverlayView::rectForMapRect(const MapRect &rect) const
{
    return mapView_ ? mapView_->rectForMapRect(rect) : QRectF();
}

MapRect OverlayView::mapRectForRect(const QRectF &rect) const
{
    return mapView_ ? mapView_->mapRectForRect(rect) : MapRect();
}

void OverlayView::setNeedsDisplay()
{
    if (mapView_)
        mapView_->update();
}

} // namespace platform
