#include "platform/mapkit/MapView.h"

#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/CalloutBubble.h"
#include "platform/mapkit/MapViewDelegate.h"
#include "platform/mapkit/Overlay.h"
#include "platform/mapkit/OverlayView.h"
#include "platform/mapkit/PinAnnotationView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// A press that moves less than this is a tap, not a drag.
constexpr double kDragThreshold = 4.0;
// Annotation views a little outside the frame stay, so pins don't pop at the edge.
constexpr int kAnnotationMargin = 64;
constexpr int kAnimationMs = 250;
} // namespace

MapView::MapView(QWidget *parent) : QWidget(parent), userLocation_(std::make_shared<UserLocation>())
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
    center_ = mapPointForCoordinate({0.0, 0.0});
    callout_ = new CalloutBubble(this);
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
}

GeoCoordinate MapView::centerCoordinate() const
{
    return coordinateForMapPoint(center_);
}

void MapView::setCenterCoordinate(const GeoCoordinate &center, bool animated)
{
    if (!std::isfinite(center.latitude) || !std::isfinite(center.longitude))
        return;
    const MapPoint target = normalized(mapPointForCoordinate(center));
    stopAnimation();
    if (!animated || !isVisible()) {
        beginRegionChange(false);
        setCenterMapPoint(target);
        endRegionChange(false);
        return;
    }
    beginRegionChange(true);
    const MapPoint start = center_;
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(kAnimationMs);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this, start, target](const QVariant &v) {
        const double t = v.toDouble();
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
    if (animation_ == a) {
        a->stop();
        a->deleteLater();
        animation_ = nullptr;
    }
}

void MapView::setZoomLevel(int level)
{
    level = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    if (level == zoomLevel_)
        return;
    stopAnimation();
    beginRegionChange(false);
    zoomLevel_ = level;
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
    return {centerCoordinate(), {nw.latitude - se.latitude, r.size.width / kMapWorldSize * 360.0}};
}

void MapView::setRegion(const CoordinateRegion &region, bool animated)
{
    const double lat = std::clamp(region.center.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
    const MapPoint north = mapPointForCoordinate({lat + region.span.latitudeDelta / 2.0, region.center.longitude});
    const MapPoint south = mapPointForCoordinate({lat - region.span.latitudeDelta / 2.0, region.center.longitude});
    const double needW = region.span.longitudeDelta / 360.0 * kMapWorldSize;
    const double needH = south.y - north.y;
    int level = kMinZoomLevel;
    for (int z = kMaxZoomLevel; z >= kMinZoomLevel; --z) {
        const double s = zoomScaleForLevel(z);
        if (width() / s >= needW && height() / s >= needH) {
            level = z;
            break;
        }
    }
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
    return mapRectMake(center_.x - w / 2.0, center_.y - h / 2.0, w, h);
}

QPointF MapView::pointForMapPoint(const MapPoint &p) const
{
    const double s = zoomScale();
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
    out.x = std::fmod(out.x, kMapWorldSize);
    if (out.x < 0)
        out.x += kMapWorldSize;
    // Keep the world's top and bottom edges from scrolling into the frame.
    const double half = height() / zoomScale() / 2.0;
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
    setCenterMapPoint({anchor.x - (point.x() - width() / 2.0) / s, anchor.y - (point.y() - height() / 2.0) / s});
    endRegionChange(false);
}

void MapView::panBy(const QPointF &delta)
{
    const double s = zoomScale();
    setCenterMapPoint({center_.x - delta.x() / s, center_.y - delta.y() / s});
}

// ---- overlays

void MapView::addOverlay(std::shared_ptr<Overlay> overlay)
{
    if (!overlay)
        return;
    OverlayEntry entry{overlay, delegate_ ? delegate_->viewForOverlay(this, overlay) : nullptr};
    if (entry.view)
        entry.view->mapView_ = this;
    overlays_.push_back(std::move(entry));
    update();
}

void MapView::removeOverlay(const std::shared_ptr<Overlay> &overlay)
{
    const auto it = std::find_if(overlays_.begin(), overlays_.end(),
                                 [&](const OverlayEntry &e) { return e.overlay == overlay; });
    if (it == overlays_.end())
        return;
    overlays_.erase(it);
    update();
}

QList<std::shared_ptr<Overlay>> MapView::overlays() const
{
    QList<std::shared_ptr<Overlay>> list;
    list.reserve(qsizetype(overlays_.size()));
    for (const auto &e : overlays_)
        list.append(e.overlay);
    return list;
}

OverlayView *MapView::viewForOverlay(const Overlay *overlay) const
{
    for (const auto &e : overlays_)
        if (e.overlay.get() == overlay)
            return e.view.get();
    return nullptr;
}

// ---- annotations

void MapView::addAnnotation(std::shared_ptr<Annotation> annotation)
{
    if (!annotation)
        return;
    annotations_.push_back({std::move(annotation), nullptr});
    layoutAnnotationViews();
}

void MapView::addAnnotations(const QList<std::shared_ptr<Annotation>> &list)
{
    for (const auto &a : list)
        if (a)
            annotations_.push_back({a, nullptr});
    layoutAnnotationViews();
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation> &annotation)
{
    const auto it = std::find_if(annotations_.begin(), annotations_.end(),
                                 [&](const AnnotationEntry &e) { return e.annotation == annotation; });
    if (it == annotations_.end())
        return;
    AnnotationView *view = it->view;
    annotations_.erase(it);
    if (view)
        recycle(view);
}

QList<std::shared_ptr<Annotation>> MapView::annotations() const
{
    QList<std::shared_ptr<Annotation>> list;
    for (const auto &e : annotations_)
        list.append(e.annotation);
    return list;
}

AnnotationView *MapView::viewForAnnotation(const Annotation *annotation) const
{
    if (annotation && annotation == userLocation_.get())
        return userLocationView_;
    for (const auto &e : annotations_)
        if (e.annotation.get() == annotation)
            return e.view;
    return nullptr;
}

AnnotationView *MapView::dequeueReusableAnnotationView(const QString &identifier)
{
    while (true) {
        auto it = reusable_.find(identifier);
        if (it == reusable_.end())
            return nullptr;
        QPointer<AnnotationView> view = it.value();
        reusable_.erase(it);
        if (view) {
            view->prepareForReuse();
            return view;
        }
    }
}

AnnotationView *MapView::obtainView(const std::shared_ptr<Annotation> &annotation)
{
    AnnotationView *view = delegate_ ? delegate_->viewForAnnotation(this, annotation) : nullptr;
    if (!view) {
        if (annotation == userLocation_)
            view = new UserLocationView(annotation, this);
        else
            view = new PinAnnotationView(annotation, QString(), this);
    }
    // A view the delegate took from the queue may still be listed there.
    for (auto it = reusable_.begin(); it != reusable_.end();) {
        if (it.value() == view)
            it = reusable_.erase(it);
        else
            ++it;
    }
    if (view->parentWidget() != this)
        view->setParent(this);
    if (view->annotation() != annotation)
        view->setAnnotation(annotation);
    view->setSelected(false);
    view->show();
    return view;
}

void MapView::recycle(AnnotationView *view)
{
    if (view == selected_)
        deselectAnnotation();
    view->hide();
    if (view->reuseIdentifier().isEmpty() || view == userLocationView_) {
        view->deleteLater();
        return;
    }
    reusable_.insert(view->reuseIdentifier(), view);
}

void MapView::placeView(AnnotationView *view, const Annotation &annotation)
{
    const QPointF p = pointForMapPoint(mapPointForCoordinate(annotation.coordinate())) + view->anchorOffset();
    view->move(qRound(p.x() - view->width() / 2.0), qRound(p.y() - view->height() / 2.0));
}

void MapView::layoutAnnotationViews()
{
    if (layingOut_)
        return;
    layingOut_ = true;
    const QRect area = rect().adjusted(-kAnnotationMargin, -kAnnotationMargin, kAnnotationMargin, kAnnotationMargin);
    for (auto &entry : annotations_) {
        const QPointF p = pointForMapPoint(mapPointForCoordinate(entry.annotation->coordinate()));
        const bool onScreen = area.contains(p.toPoint());
        if (onScreen && !entry.view)
            entry.view = obtainView(entry.annotation);
        else if (!onScreen && entry.view) {
            recycle(entry.view);
            entry.view = nullptr;
        }
        if (entry.view)
            placeView(entry.view, *entry.annotation);
    }
    if (showsUserLocation_ && hasUserFix_) {
        if (!userLocationView_)
            userLocationView_ = obtainView(userLocation_);
        placeView(userLocationView_, *userLocation_);
        userLocationView_->raise();
    }
    if (selected_ && callout_->isVisible()) {
        callout_->placeAt(QPointF(selected_->geometry().center().x(), selected_->geometry().top()));
        callout_->raise();
    }
    layingOut_ = false;
}

void MapView::selectAnnotation(const std::shared_ptr<Annotation> &annotation)
{
    AnnotationView *view = viewForAnnotation(annotation.get());
    if (view)
        selectAnnotationView(view);
}

void MapView::selectAnnotationView(AnnotationView *view)
{
    if (view == selected_)
        return;
    deselectAnnotation();
    if (!view)
        return;
    selected_ = view;
    view->setSelected(true);
    if (view->canShowCallout()) {
        callout_->showFor(view);
        layoutAnnotationViews();
    }
}

void MapView::deselectAnnotation()
{
    if (selected_)
        selected_->setSelected(false);
    selected_ = nullptr;
    callout_->dismiss();
}

AnnotationView *MapView::selectedAnnotationView() const
{
    return selected_;
}

QWidget *MapView::calloutView() const
{
    return callout_->isVisible() ? callout_ : nullptr;
}

// ---- user location

void MapView::setShowsUserLocation(bool shows)
{
    if (shows == showsUserLocation_)
        return;
    showsUserLocation_ = shows;
    userLocation_->setUpdating(shows);
    if (!shows) {
        hasUserFix_ = false;
        if (userLocationView_) {
            if (userLocationView_ == selected_)
                deselectAnnotation();
            userLocationView_->deleteLater();
            userLocationView_ = nullptr;
        }
    }
}

void MapView::updateUserLocation(const GeoCoordinate &coordinate)
{
    if (!showsUserLocation_ || !std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude))
        return;
    userLocation_->setCoordinate(coordinate);
    hasUserFix_ = true;
    layoutAnnotationViews();
    if (delegate_)
        delegate_->didUpdateUserLocation(this, userLocation_.get());
}

// ---- drawing

void MapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBaseMap(painter);
    const MapRect visible = visibleMapRect();
    const double scale = zoomScale();
    for (const auto &entry : overlays_) {
        if (!entry.view)
            continue;
        const MapRect bounds = entry.overlay->boundingMapRect();
        if (!bounds.intersects(visible))
            continue;
        painter.save();
        painter.setClipRect(rectForMapRect(bounds).intersected(QRectF(rect())));
        entry.view->drawMapRect(bounds.intersected(visible), scale, &painter);
        painter.restore();
    }
}

void MapView::paintBaseMap(QPainter &painter) const
{
    painter.fillRect(rect(), QColor(0xEE, 0xEB, 0xE4));
    // Graticule lines at a round step that keeps them about 100 px apart or more.
    static const double steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 45};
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
    for (double lon = std::floor(nw.longitude / step) * step; lon <= se.longitude; lon += step) {
        const double x = pointForMapPoint(mapPointForCoordinate({0.0, lon})).x();
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    for (double lat = std::floor(se.latitude / step) * step; lat <= nw.latitude; lat += step) {
        const double y = pointForMapPoint(mapPointForCoordinate({lat, 0.0})).y();
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
}

void MapView::resizeEvent(QResizeEvent *)
{
    center_ = normalized(center_);
    layoutAnnotationViews();
}

// ---- gestures

void MapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = lastPoint_ = event->position();
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    const QPointF p = event->position();
    if (!dragging_) {
        if (QLineF(pressPoint_, p).length() < kDragThreshold)
            return;
        dragging_ = true;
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
        if (points.size() >= 2) {
            const QPointF a = points[0].position();
            const QPointF b = points[1].position();
            const double distance = QLineF(a, b).length();
            if (!pinching_) {
                pinching_ = true;
                pinchStartDistance_ = distance;
                if (!dragging_) {
                    stopAnimation();
                    beginRegionChange(false);
                }
                dragging_ = true;
            }
            pinchCenter_ = (a + b) / 2.0;
            const bool released = ending || points[0].state() == QEventPoint::Released
                || points[1].state() == QEventPoint::Released;
            if (released) {
                // Integer levels only: the pinch snaps to the nearest level.
                if (pinchStartDistance_ > 0.0 && distance > 0.0) {
                    const int delta = int(std::lround(std::log2(distance / pinchStartDistance_)));
                    const int level = std::clamp(zoomLevel_ + delta, kMinZoomLevel, kMaxZoomLevel);
                    const MapPoint anchor = mapPointForPoint(pinchCenter_);
                    zoomLevel_ = level;
                    const double s = zoomScale();
                    setCenterMapPoint({anchor.x - (pinchCenter_.x() - width() / 2.0) / s,
                                       anchor.y - (pinchCenter_.y() - height() / 2.0) / s});
                }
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
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

} // namespace platform
