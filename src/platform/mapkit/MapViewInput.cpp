// The map view's drawing and its mouse, wheel and touch handling.
#include "platform/mapkit/MapView.h"

#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/BaseMapTiles.h"
#include "platform/mapkit/CalloutBubble.h"
#include "platform/mapkit/MapViewDelegate.h"
#include "platform/mapkit/Overlay.h"
#include "platform/mapkit/OverlayView.h"
#include "platform/mapkit/PinAnnotationView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// A press that moves less than this is a tap, not a drag.
constexpr double kDragThreshold = 4.0;
} // namespace

// ---- drawing

void MapView::paintEvent(QPaintEvent *)
{
    // Painting runs in layers: ground, then tiles or graticule, then overlays. Annotation views
    // and the callout are child widgets, and Qt draws them above this.
    QPainter painter(this);
    paintBaseMap(painter);
    const MapRect visible = visibleMapRect();
    const double scale = zoomScale();
    for (const auto &entry : overlays_) {
        if (!entry.view)
            continue;
        const MapRect bounds = entry.overlay->boundingMapRect();
        // Overlays without a view, or whose bounds miss the visible rect, cost no drawing.
        if (!bounds.intersects(visible))
            continue;
        painter.save();
        // The clip limits each overlay view to its own bounds within the widget.
        painter.setClipRect(rectForMapRect(bounds).intersected(QRectF(rect())));
        // The view gets only the visible part of its bounds and the current pixels per map point.
        entry.view->drawMapRect(bounds.intersected(visible), scale, &painter);
        painter.restore();
    }
}

void MapView::paintBaseMap(QPainter &painter) const
{
    // The ground is filled first, so it also shows through wherever a tile is missing.
    painter.fillRect(rect(), QColor(0xEE, 0xEB, 0xE4));
    if (tiles_)
        paintTiles(painter);
    else
        paintGraticule(painter);
}

void MapView::paintGraticule(QPainter &painter) const
{
    // Graticule lines at a round step that keeps them about 100 px apart or more.
    static const double steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 45};
    // The world width in view pixels is kMapWorldSize times zoomScale. For example, at 0.003
    // degrees per pixel, 0.2 gives about 67 px and 0.5 gives about 167 px, so the step is 0.5. If
    // even 45 falls under 100 px, the step is 90.
    const double degreesPerPixel = 360.0 / (kMapWorldSize * zoomScale());
    double step = 90.0;
    for (double s : steps) {
        if (s / degreesPerPixel >= 100.0) {
            step = s;
            break;
        }
    }
    painter.setPen(QPen(QColor(0xD9, 0xD4, 0xC9), 1));
    const GeoCoordinate nw = convertPointToCoordinate(QPointF(0, 0));
    const GeoCoordinate se = convertPointToCoordinate(QPointF(width(), height()));
    // Lines start at the multiple of step on or west of the left edge; latitudes start on or south
    // of the bottom edge.
    for (double lon = std::floor(nw.longitude / step) * step; lon <= se.longitude; lon += step) {
        // In Mercator, meridians are vertical and parallels horizontal, so one projected point per
        // line is enough.
        const double x = pointForMapPoint(mapPointForCoordinate({0.0, lon})).x();
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    for (double lat = std::floor(se.latitude / step) * step; lat <= nw.latitude; lat += step) {
        const double y = pointForMapPoint(mapPointForCoordinate({lat, 0.0})).y();
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
}

void MapView::paintTiles(QPainter &painter) const
{
    const int z = zoomLevel_;
    // count is the number of tiles per side; zoom 12 gives 4096.
    const int count = 1 << z;
    const double tileSpan = kMapWorldSize / count;  // map points per tile
    const MapRect visible = visibleMapRect();
    // Columns are left unclamped so the view can cross the antimeridian. Rows are clamped because
    // the map does not wrap north to south.
    const int firstColumn = int(std::floor(visible.minX() / tileSpan));
    const int lastColumn = int(std::floor(visible.maxX() / tileSpan));
    const int firstRow = std::max(0, int(std::floor(visible.minY() / tileSpan)));
    const int lastRow = std::min(count - 1, int(std::floor(visible.maxY() / tileSpan)));
    // Whole pixels: neighbours then meet exactly, with no seam between them.
    const QPointF origin = pointForMapPoint({0.0, 0.0});
    const QPoint base(int(std::floor(origin.x() + 0.5)), int(std::floor(origin.y() + 0.5)));
    struct Missing {
        TileKey key;
        double distance;
    };
    std::vector<Missing> missing;
    const QPointF middle(width() / 2.0, height() / 2.0);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            // Wrapping the column: with count 8, column -1 gives ((-1 % 8) + 8) % 8 = 7 and column
            // 9 gives 1. The target still uses the unwrapped column, so the world repeats side by
            // side.
            const TileKey key{z, ((column % count) + count) % count, row};
            const QRect target(base.x() + column * BaseMapTiles::kTileSize, base.y() + row * BaseMapTiles::kTileSize,
                               BaseMapTiles::kTileSize, BaseMapTiles::kTileSize);
            const QImage image = tiles_->cachedTile(key);
            if (!image.isNull()) {
                // High-density tiles (512 pixels) are drawn into the same square.
                if (image.size() == target.size())
                    painter.drawImage(target.topLeft(), image);
                else
                    painter.drawImage(target, image);
                continue;
            }
            // The tile's distance from the view centre sets its request order.
            missing.push_back({key, QLineF(QRectF(target).center(), middle).length()});
            // Meanwhile a tile of a lower level, enlarged, if one is at hand.
            for (int up = 1; up <= 4 && z - up >= 0; ++up) {
                // Shifting by up gives the ancestor tile. For example, tile (13,6) with up = 2 has
                // parent (3,1), and the child is the part at column 13&3 = 1, row 6&3 = 2 of it.
                const TileKey parent{z - up, key.x >> up, key.y >> up};
                const QImage coarse = tiles_->cachedTile(parent);
                if (coarse.isNull())
                    continue;
                // Each side of the part is 1/2^up of the parent. A 256 px parent with up = 2 gives
                // 64 px, so the source for the example is (64,128,64,64).
                const QSizeF part(coarse.width() / double(1 << up), coarse.height() / double(1 << up));
                const QRectF source((key.x & ((1 << up) - 1)) * part.width(), (key.y & ((1 << up) - 1)) * part.height(),
                                    part.width(), part.height());
                painter.drawImage(QRectF(target), coarse, source);
                // The nearest ancestor level found is used, since up grows from 1.
                break;
            }
        }
    }
    if (missing.empty())
        return;
    // Sorting nearest first asks for the tiles at the centre of the view before those at the
    // edges.
    std::sort(missing.begin(), missing.end(),
              [](const Missing &a, const Missing &b) { return a.distance < b.distance; });
    QList<TileKey> keys;
    keys.reserve(qsizetype(missing.size()));
    for (const Missing &m : missing)
        keys.append(m.key);
    // All missing tiles go out in one request per paint.
    tiles_->request(keys);
}

void MapView::resizeEvent(QResizeEvent *)
{
    // The centre is normalized again and the views laid out, since which annotations fall in the
    // widened frame depends on the size.
    center_ = normalized(center_);
    layoutAnnotationViews();
}

// ---- gestures

void MapView::mousePressEvent(QMouseEvent *event)
{
    // Only the left button starts a gesture.
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    // pressPoint_ stays fixed for the drag threshold; lastPoint_ moves with each pan step.
    pressPoint_ = lastPoint_ = event->position();
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    const QPointF p = event->position();
    if (!dragging_) {
        // A press at (100,100) moved to (102,103) is 3.6 px away and still a tap; moved to
        // (103,104) it is 5 px away and starts a drag.
        if (QLineF(pressPoint_, p).length() < kDragThreshold)
            return;
        dragging_ = true;
        // Starting a drag stops any animation and opens the region-change bracket, which the
        // release closes.
        stopAnimation();
        beginRegionChange(false);
    }
    panBy(p - lastPoint_);
    lastPoint_ = p;
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        // The last segment up to the release point is panned before the bracket closes.
        panBy(event->position() - lastPoint_);
        endRegionChange(false);
    } else {
        // A tap on the bare map closes the callout.
        deselectAnnotation();
    }
}

void MapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        zoomAround(event->position(), +1);
}

void MapView::wheelEvent(QWheelEvent *event)
{
    // A wheel notch is 120. Partial deltas from fine-grained wheels add up: +50 then +80 makes
    // 130, which is one step with 10 left over. Integer division truncates toward zero, so -130
    // gives -1 step and -10 left over.
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / 120;
    wheelRemainder_ %= 120;
    if (steps != 0)
        zoomAround(event->position(), steps);
    event->accept();
}

bool MapView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        const auto &points = touch->points();
        const bool ending = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
        // With two or more fingers, the first two drive a pinch. The zoom changes only when a
        // finger lifts.
        if (points.size() >= 2) {
            const QPointF a = points[0].position();
            const QPointF b = points[1].position();
            const double distance = QLineF(a, b).length();
            // The first two-finger event opens the bracket unless a one-finger drag already did.
            // Setting dragging_ keeps a second bracket from opening.
            if (!pinching_) {
                pinching_ = true;
                pinchStartDistance_ = distance;
                if (!dragging_) {
                    stopAnimation();
                    beginRegionChange(false);
                }
                dragging_ = true;
            }
            // The centre is updated on every event; the last one before release anchors the zoom.
            pinchCenter_ = (a + b) / 2.0;
            const bool released = ending || points[0].state() == QEventPoint::Released
                || points[1].state() == QEventPoint::Released;
            if (released) {
                // Integer levels only: the pinch snaps to the nearest level.
                if (pinchStartDistance_ > 0.0 && distance > 0.0) {
                    // Spreading the fingers from 100 to 300 px gives log2 of 3, about 1.58, which
                    // is 2 levels in. Spreading to 140 px gives 0.49, which is no change. Closing
                    // to 50 px gives 1 level out.
                    const int delta = int(std::lround(std::log2(distance / pinchStartDistance_)));
                    const int level = std::clamp(zoomLevel_ + delta, kMinZoomLevel, kMaxZoomLevel);
                    // The map point under the pinch centre is taken at the old level. The new
                    // centre then keeps that point under the fingers: anchor minus its offset from
                    // the view's middle, divided by the new scale.
                    const MapPoint anchor = mapPointForPoint(pinchCenter_);
                    zoomLevel_ = level;
                    const double s = zoomScale();
                    setCenterMapPoint({anchor.x - (pinchCenter_.x() - width() / 2.0) / s,
                                       anchor.y - (pinchCenter_.y() - height() / 2.0) / s});
                }
                // State is cleared and the bracket closed even when either distance is zero.
                pinching_ = false;
                dragging_ = false;
                pressed_ = false;
                endRegionChange(false);
            }
        } else if (points.size() == 1 && !pinching_) {
            const QPointF p = points[0].position();
            if (event->type() == QEvent::TouchBegin) {
                pressed_ = true;
                dragging_ = false;
                pressPoint_ = lastPoint_ = p;
            } else if (pressed_) {
                if (!dragging_ && QLineF(pressPoint_, p).length() >= kDragThreshold) {
                    dragging_ = true;
                    stopAnimation();
                    beginRegionChange(false);
                }
                if (dragging_) {
                    panBy(p - lastPoint_);
                    lastPoint_ = p;
                }
                // When the finger lifts, a drag closes its bracket and a tap deselects, as with
                // the mouse.
                if (ending) {
                    pressed_ = false;
                    if (dragging_) {
                        dragging_ = false;
                        endRegionChange(false);
                    } else {
                        deselectAnnotation();
                    }
                }
            }
        } else if (ending && pinching_) {
            pinching_ = false;
            dragging_ = false;
            pressed_ = false;
            endRegionChange(false);
        }
        // Every touch event is accepted and reported as handled.
        event->accept();
        return true;
    }
    default:
        // All other events, such as mouse, wheel, paint and resize, go to QWidget, which
        // dispatches them to the handlers above.
        return QWidget::event(event);
    }
}

} // namespace platform
