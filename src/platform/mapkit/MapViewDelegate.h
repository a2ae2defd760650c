#pragma once

#include "platform/mapkit/OverlayView.h"

#include <memory>

namespace platform {

class Annotation;
class AnnotationView;
class MapView;
class Overlay;
class UserLocation;

// What a map view tells its owner. Every call is optional: the defaults do
// nothing, and a view call answered with none gives the map's own default.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;

    virtual void regionWillChange(MapView *mapView, bool animated) {}
    virtual void regionDidChange(MapView *mapView, bool animated) {}

    // A view for the annotation, made anew or taken from
    // MapView::dequeueReusableAnnotationView. The map takes the view over.
    virtual AnnotationView *viewForAnnotation(MapView *mapView, const std::shared_ptr<Annotation> &annotation)
    {
        return nullptr;
    }

    virtual std::unique_ptr<OverlayView> viewForOverlay(MapView *mapView, const std::shared_ptr<Overlay> &overlay)
    {
        return nullptr;
    }

    virtual void didUpdateUserLocation(MapView *mapView, UserLocation *userLocation) {}

    // A tap on the bubble of an annotation's callout (not on its accessory).
    virtual void calloutTapped(MapView *mapView, AnnotationView *view) {}
};

} // namespace platform
