// The map view's content: overlays, annotations with their reusable views and
// callout, and the user's location.
#include "platform/mapkit/MapView.h"

#include "platform/location/LocationManager.h"
#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/CalloutBubble.h"
#include "platform/mapkit/MapViewDelegate.h"
#include "platform/mapkit/Overlay.h"
#include "platform/mapkit/OverlayView.h"
#include "platform/mapkit/PinAnnotationView.h"
#include "platform/mapkit/UserLocationFeed.h"

#include <algorithm>

namespace platform {

namespace {
// Annotation views a little outside the frame stay, so pins don't pop at the edge.
constexpr int kAnnotationMargin = 64;
} // namespace

// ---- overlays

void MapView::addOverlay(std::shared_ptr<Overlay> overlay)
{
    // A null overlay is ignored, so every entry holds an overlay. Its view may still be null when
    // there is no delegate or the delegate answers none; paintEvent skips such entries.
    if (!overlay)
        return;
    OverlayEntry entry{overlay, delegate_ ? delegate_->viewForOverlay(this, overlay) : nullptr};
    // Only a real view gets the back pointer to this map.
    if (entry.view)
        entry.view->mapView_ = this;
    // Appending keeps the drawing order equal to the order of adding, because paintEvent walks
    // overlays_ front to back. The entry owns the view through its unique_ptr.
    overlays_.push_back(std::move(entry));
    update();
}

void MapView::removeOverlay(const std::shared_ptr<Overlay> &overlay)
{
    // Matching is by shared_ptr identity, and only the first match goes, so an overlay added twice
    // needs two removals. Erasing the entry destroys its view with it.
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
    // A linear search by raw pointer. It returns null both for an overlay that was never added and
    // for one that has no view.
    for (const auto &e : overlays_)
        if (e.overlay.get() == overlay)
            return e.view.get();
    return nullptr;
}

// ---- annotations

void MapView::addAnnotation(std::shared_ptr<Annotation> annotation)
{
    // Null annotations are dropped here, so layoutAnnotationViews can dereference every entry's
    // annotation.
    if (!annotation)
        return;
    // The entry starts without a view. The layout pass gives it one only if its point falls inside
    // the widened frame.
    annotations_.push_back({std::move(annotation), nullptr});
    layoutAnnotationViews();
}

void MapView::addAnnotations(const QList<std::shared_ptr<Annotation>> &list)
{
    // One layout pass runs after the whole batch rather than one per annotation.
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
    // The view is read before the erase, which invalidates the iterator. recycle then queues the
    // view or deletes it.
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
    // The user-location annotation is not kept in annotations_; its view lives in
    // userLocationView_, so it is checked first.
    if (annotation && annotation == userLocation_.get())
        return userLocationView_;
    for (const auto &e : annotations_)
        if (e.annotation.get() == annotation)
            return e.view;
    return nullptr;
}

AnnotationView *MapView::dequeueReusableAnnotationView(const QString &identifier)
{
    // The queue holds QPointers, so a queued view deleted elsewhere leaves a null entry. That
    // entry is dropped and the search goes on. Only a live view is taken out and reset with
    // prepareForReuse.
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
    // The delegate is asked first. Its null answer falls back to a UserLocationView for the user's
    // location and to a PinAnnotationView for any other annotation.
    AnnotationView *view = delegate_ ? delegate_->viewForAnnotation(this, annotation) : nullptr;
    if (!view) {
        if (annotation == userLocation_)
            view = new UserLocationView(annotation, this);
        else
            view = new PinAnnotationView(annotation, QString(), this);
    }
    // A view the delegate took from the queue may still be listed there.
    for (auto it = reusable_.begin(); it != reusable_.end();) {
        // The whole multi-hash is scanned because the view may be queued under any key. erase
        // returns the next iterator, so no entry is skipped.
        if (it.value() == view)
            it = reusable_.erase(it);
        else
            ++it;
    }
    // As a child widget the view is drawn over the map's own painting.
    if (view->parentWidget() != this)
        view->setParent(this);
    // A dequeued view may still be bound to the annotation it showed last.
    if (view->annotation() != annotation)
        view->setAnnotation(annotation);
    // A reused view may have been selected before, and recycle hid it, so it is reset to
    // unselected and shown.
    view->setSelected(false);
    view->show();
    return view;
}

void MapView::recycle(AnnotationView *view)
{
    // Deselecting first keeps selected_ and the callout from pointing at a hidden view.
    if (view == selected_)
        deselectAnnotation();
    view->hide();
    // A view without a reuse identifier could never be dequeued, so it is deleted instead. The
    // user-location view is deleted too. deleteLater waits for the event loop, so pointers held in
    // the current call stack stay usable.
    if (view->reuseIdentifier().isEmpty() || view == userLocationView_) {
        view->deleteLater();
        return;
    }
    // The view is hidden but stays a child of the map while it waits in the queue.
    reusable_.insert(view->reuseIdentifier(), view);
}

void MapView::placeView(AnnotationView *view, const Annotation &annotation)
{
    // The view's centre sits on the coordinate's point shifted by anchorOffset. For example, a
    // 20x40 view with offset (0,-20) at point (100,200) moves to (90,160), which puts its centre
    // at (100,180).
    const QPointF p = pointForMapPoint(mapPointForCoordinate(annotation.coordinate())) + view->anchorOffset();
    view->move(qRound(p.x() - view->width() / 2.0), qRound(p.y() - view->height() / 2.0));
}

void MapView::layoutAnnotationViews()
{
    // This guards against re-entry: obtainView, the delegate's view call and selectAnnotationView
    // can lead back here, and a nested call returns at once.
    if (layingOut_)
        return;
    layingOut_ = true;
    const QRect area = rect().adjusted(-kAnnotationMargin, -kAnnotationMargin, kAnnotationMargin, kAnnotationMargin);
    // Views that left the screen go back to the queue before any is taken
    // out, so that a move reuses views rather than making new ones.
    std::vector<size_t> arriving;
    for (size_t i = 0; i < annotations_.size(); ++i) {
        AnnotationEntry &entry = annotations_[i];
        const QPointF p = pointForMapPoint(mapPointForCoordinate(entry.annotation->coordinate()));
        // For an 800x600 map the area runs from -64 to 863 across and -64 to 663 down. toPoint
        // rounds, so x = 863.4 counts as inside and 863.6 does not.
        const bool onScreen = area.contains(p.toPoint());
        if (onScreen && !entry.view) {
            arriving.push_back(i);
        } else if (!onScreen && entry.view) {
            // Clearing the entry makes a later pass treat the annotation as arriving again.
            recycle(entry.view);
            entry.view = nullptr;
        } else if (entry.view) {
            placeView(entry.view, *entry.annotation);
        }
    }
    for (size_t i : arriving) {
        // Indexes, not pointers: a delegate may add annotations meanwhile.
        const std::shared_ptr<Annotation> annotation = annotations_[i].annotation;
        AnnotationView *view = obtainView(annotation);
        annotations_[i].view = view;
        placeView(view, *annotation);
        // didMoveToSuperview is called only for views that just arrived, after they are parented
        // and placed.
        view->didMoveToSuperview();
    }
    // The user-location view is never recycled by distance. Once there is a fix it is placed on
    // every pass and raised above the pins.
    if (showsUserLocation_ && hasUserFix_) {
        const bool arriving = !userLocationView_;
        if (arriving)
            userLocationView_ = obtainView(userLocation_);
        placeView(userLocationView_, *userLocation_);
        if (arriving)
            userLocationView_->didMoveToSuperview();
        userLocationView_->raise();
    }
    // The callout is anchored at the top edge of the selected view, centred across it, and raised
    // last so it covers every pin, the user-location view included.
    if (selected_ && callout_->isVisible()) {
        callout_->placeAt(QPointF(selected_->geometry().center().x(), selected_->geometry().top()));
        callout_->raise();
    }
    layingOut_ = false;
}

void MapView::selectAnnotation(const std::shared_ptr<Annotation> &annotation)
{
    // This works only for an annotation whose view exists now. One outside the widened frame has
    // no view, and the call does nothing.
    AnnotationView *view = viewForAnnotation(annotation.get());
    if (view)
        selectAnnotationView(view);
}

void MapView::selectAnnotationView(AnnotationView *view)
{
    // Selecting the current view again does nothing. A null view only deselects.
    if (view == selected_)
        return;
    deselectAnnotation();
    if (!view)
        return;
    selected_ = view;
    view->setSelected(true);
    // A layout pass follows so the new callout is placed over the view.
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
    // userLocation_ is dereferenced without a check, so it must already exist.
    userLocation_->setUpdating(shows);
    if (shows) {
        // The feed, bound to this map, becomes the manager's delegate before updates start.
        locationFeed_ = std::make_unique<UserLocationFeed>(this);
        locationManager_ = LocationManager::create();
        locationManager_->setDelegate(locationFeed_.get());
        locationManager_->startUpdatingLocation();
    } else {
        // locationFeed_ is kept until the next enable replaces it. Clearing hasUserFix_ makes a
        // later enable wait for a fresh fix before the view comes back.
        locationManager_.reset();
        hasUserFix_ = false;
        if (userLocationView_) {
            // The view is deselected before it is deleted, so selected_ and the callout never
            // refer to it.
            if (userLocationView_ == selected_)
                deselectAnnotation();
            userLocationView_->deleteLater();
            userLocationView_ = nullptr;
        }
    }
}

void MapView::updateUserLocation(const GeoCoordinate &coordinate)
{
    // Fixes that arrive while hidden, or with NaN or infinite coordinates, are dropped before they
    // reach the projection.
    if (!showsUserLocation_ || !std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude))
        return;
    userLocation_->setCoordinate(coordinate);
    // The first accepted fix makes the layout pass create the user-location view.
    hasUserFix_ = true;
    layoutAnnotationViews();
    // The delegate hears of the fix after the layout, so the view already sits at the new
    // coordinate.
    if (delegate_)
        delegate_->didUpdateUserLocation(this, userLocation_.get());
}

} // namespace platform
