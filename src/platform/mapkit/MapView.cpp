/*
 * Shows a map centred on center_ at an integer zoom level and converts between view pixels, map
 * points and coordinates. Every change of centre goes through setCenterMapPoint, which normalizes
 * it, lays out annotation views again and repaints. Changes are bracketed by beginRegionChange and
 * endRegionChange, and the changing_ flag lets only an outer begin and its end reach the delegate.
 * Animated recentring runs a QVariantAnimation; stopAnimation jumps it to its end so that its
 * finished handler still runs.
 */
#include "platform/mapkit/MapView.h"

#include "platform/location/LocationManager.h"
#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/BaseMapTiles.h"
#include "platform/mapkit/CalloutBubble.h"
#include "platform/mapkit/MapViewDelegate.h"
#include "platform/mapkit/Overlay.h"
#include "platform/mapkit/OverlayView.h"
#include "platform/mapkit/PinAnnotationView.h"
#include "platform/mapkit/UserLocationFeed.h"

#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Duration of an animated recentring in setCenterCoordinate.
constexpr int kAnimationMs = 250;
} // namespace

MapView::MapView(QWidget *parent) : QWidget(parent), userLocation_(std::make_shared<UserLocation>())
{
    setBaseMapTiles(BaseMapTiles::configured());
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
    // Starts at latitude 0, longitude 0, the middle of the map plane.
    center_ = mapPointForCoordinate({0.0, 0.0});
    callout_ = new CalloutBubble(this);
    // Forwards callout taps to whatever delegate is set when the tap happens.
    connect(callout_, &CalloutBubble::tapped, this, [this](AnnotationView *view) {
        if (delegate_)
            delegate_->calloutTapped(this, view);
    });
}

MapView::MapView(const QRect &frame, QWidget *parent) : MapView(parent)
{
    setGeometry(frame);
}

MapView::~MapView()
{
    // No delegate call may reach an owner that is being torn down with us.
    delegate_ = nullptr;
    stopAnimation();
    locationManager_.reset();
}

void MapView::setBaseMapTiles(std::shared_ptr<BaseMapTiles> tiles)
{
    if (tiles_)
        disconnect(tiles_.get(), nullptr, this, nullptr);
    tiles_ = std::move(tiles);
    if (tiles_)
        connect(tiles_.get(), &BaseMapTiles::tileLoaded, this, [this](const TileKey &key) {
            // Lower levels stand in for missing tiles, so any level may show.
            if (key.z <= zoomLevel_)
                update();
        });
    update();
}

GeoCoordinate MapView::centerCoordinate() const
{
    return coordinateForMapPoint(center_);
}

void MapView::setCenterCoordinate(const GeoCoordinate &center, bool animated)
{
    // Non-finite coordinates are ignored, with no region change at all.
    if (!std::isfinite(center.latitude) || !std::isfinite(center.longitude))
        return;
    const MapPoint target = normalized(mapPointForCoordinate(center));
    stopAnimation();
    // When not animated, or while hidden, the centre jumps at once and the delegate hears of a
    // non-animated change.
    if (!animated || !isVisible()) {
        beginRegionChange(false);
        setCenterMapPoint(target);
        endRegionChange(false);
        return;
    }
    beginRegionChange(true);
    // Interpolates in a straight line in map points, starting from the centre at this moment.
    const MapPoint start = center_;
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(kAnimationMs);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this, start, target](const QVariant &v) {
        const double t = v.toDouble();
        // Each frame's point is normalized, and the annotation views follow it.
        center_ = normalized({start.x + (target.x - start.x) * t, start.y + (target.y - start.y) * t});
        layoutAnnotationViews();
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this, target] {
        animation_->deleteLater();
        animation_ = nullptr;
        setCenterMapPoint(target);
        endRegionChange(true);
    });
    animation_->start();
}

void MapView::stopAnimation()
{
    if (!animation_)
        return;
    // Finishing jumps to the target and closes the pending region change.
    QVariantAnimation *a = animation_;
    a->setCurrentTime(a->duration());
    // If the finished handler ran, it has already cleared animation_; otherwise the animation is
    // stopped and released here.
    if (animation_ == a) {
        a->stop();
        a->deleteLater();
        animation_ = nullptr;
    }
}

void MapView::setZoomLevel(int level)
{
    // Out-of-range levels are clamped. The same level changes nothing and notifies no one.
    level = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    if (level == zoomLevel_)
        return;
    stopAnimation();
    beginRegionChange(false);
    zoomLevel_ = level;
    // Setting the same centre again re-clamps its y against the new visible height and lays out
    // the annotations.
    setCenterMapPoint(center_);
    endRegionChange(false);
}

double MapView::zoomScale() const
{
    return zoomScaleForLevel(zoomLevel_);
}

CoordinateRegion MapView::region() const
{
    const MapRect r = visibleMapRect();
    const GeoCoordinate nw = coordinateForMapPoint(r.origin);
    const GeoCoordinate se = coordinateForMapPoint({r.maxX(), r.maxY()});
    // latitudeDelta is the true north-south difference, which is not linear in pixels.
    // longitudeDelta is the view width's share of 360 degrees.
    return {centerCoordinate(), {nw.latitude - se.latitude, r.size.width / kMapWorldSize * 360.0}};
}

void MapView::setRegion(const CoordinateRegion &region, bool animated)
{
    const double lat = std::clamp(region.center.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
    const MapPoint north = mapPointForCoordinate({lat + region.span.latitudeDelta / 2.0, region.center.longitude});
    const MapPoint south = mapPointForCoordinate({lat - region.span.latitudeDelta / 2.0, region.center.longitude});
    const double needW = region.span.longitudeDelta / 360.0 * kMapWorldSize;
    const double needH = south.y - north.y;
    // Picks the deepest level whose visible area holds the whole span, or kMinZoomLevel if none
    // does. Example: a 300-pixel view needing 1/1024 of the world's width. At level 10 it shows
    // 300/262144, about 1/874, which fits; level 11 shows about 1/1748, which does not.
    int level = kMinZoomLevel;
    for (int z = kMaxZoomLevel; z >= kMinZoomLevel; --z) {
        const double s = zoomScaleForLevel(z);
        if (width() / s >= needW && height() / s >= needH) {
            level = z;
            break;
        }
    }
    // The zoom changes without animation; only the recentring below may animate.
    if (level != zoomLevel_) {
        stopAnimation();
        beginRegionChange(false);
        zoomLevel_ = level;
        setCenterMapPoint(center_);
        endRegionChange(false);
    }
    setCenterCoordinate(region.center, animated);
}

MapRect MapView::visibleMapRect() const
{
    const double s = zoomScale();
    const double w = width() / s;
    const double h = height() / s;
    // The view size divided by the scale gives the span in map points, centred on center_.
    return mapRectMake(center_.x - w / 2.0, center_.y - h / 2.0, w, h);
}

QPointF MapView::pointForMapPoint(const MapPoint &p) const
{
    const double s = zoomScale();
    // From offset to the centre, scaled, to the view's middle. mapPointForPoint is the inverse.
    return {(p.x - center_.x) * s + width() / 2.0, (p.y - center_.y) * s + height() / 2.0};
}

MapPoint MapView::mapPointForPoint(const QPointF &p) const
{
    const double s = zoomScale();
    return {center_.x + (p.x() - width() / 2.0) / s, center_.y + (p.y() - height() / 2.0) / s};
}

QRectF MapView::rectForMapRect(const MapRect &rect) const
{
    const QPointF a = pointForMapPoint(rect.origin);
    const double s = zoomScale();
    return {a.x(), a.y(), rect.size.width * s, rect.size.height * s};
}

MapRect MapView::mapRectForRect(const QRectF &rect) const
{
    const MapPoint a = mapPointForPoint(rect.topLeft());
    const double s = zoomScale();
    return mapRectMake(a.x, a.y, rect.width() / s, rect.height() / s);
}

GeoCoordinate MapView::convertPointToCoordinate(const QPointF &point, const QWidget *fromView) const
{
    QPointF p = point;
    // Points from another widget are mapped through global coordinates.
    if (fromView && fromView != this)
        p = mapFromGlobal(fromView->mapToGlobal(point));
    return coordinateForMapPoint(mapPointForPoint(p));
}

QPointF MapView::convertCoordinateToPoint(const GeoCoordinate &coordinate, const QWidget *toView) const
{
    const QPointF p = pointForMapPoint(mapPointForCoordinate(coordinate));
    if (toView && toView != this)
        return toView->mapFromGlobal(mapToGlobal(p));
    return p;
}

MapPoint MapView::normalized(const MapPoint &p) const
{
    MapPoint out = p;
    // Wraps x into [0, kMapWorldSize).
    out.x = std::fmod(out.x, kMapWorldSize);
    if (out.x < 0)
        out.x += kMapWorldSize;
    // Keep the world's top and bottom edges from scrolling into the frame.
    const double half = height() / zoomScale() / 2.0;
    // If the view is taller than the world, y is pinned to the world's middle.
    if (2.0 * half >= kMapWorldSize)
        out.y = kMapWorldSize / 2.0;
    else
        out.y = std::clamp(out.y, half, kMapWorldSize - half);
    return out;
}

void MapView::setCenterMapPoint(const MapPoint &point)
{
    center_ = normalized(point);
    layoutAnnotationViews();
    update();
}

void MapView::beginRegionChange(bool animated)
{
    // A begin while a change is open is ignored, and so is an end with none open, so nested
    // changes notify once.
    if (changing_)
        return;
    changing_ = true;
    if (delegate_)
        delegate_->regionWillChange(this, animated);
}

void MapView::endRegionChange(bool animated)
{
    if (!changing_)
        return;
    changing_ = false;
    if (delegate_)
        delegate_->regionDidChange(this, animated);
}

void MapView::zoomAround(const QPointF &point, int delta)
{
    const int level = std::clamp(zoomLevel_ + delta, kMinZoomLevel, kMaxZoomLevel);
    if (level == zoomLevel_)
        return;
    stopAnimation();
    beginRegionChange(false);
    const MapPoint anchor = mapPointForPoint(point);
    zoomLevel_ = level;
    const double s = zoomScale();
    // Keeps the map point under point fixed across the zoom: it is read at the old scale, and the
    // centre is solved at the new one.
    setCenterMapPoint({anchor.x - (point.x() - width() / 2.0) / s, anchor.y - (point.y() - height() / 2.0) / s});
    endRegionChange(false);
}

void MapView::panBy(const QPointF &delta)
{
    const double s = zoomScale();
    // The centre moves against the drag, so the content follows the pointer. No region-change
    // notification is sent here.
    setCenterMapPoint({center_.x - delta.x() / s, center_.y - delta.y() / s});
}

} // namespace platform
