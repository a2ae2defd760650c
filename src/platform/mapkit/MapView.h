#pragma once

#include "platform/mapkit/Annotation.h"
#include "platform/mapkit/MapTypes.h"

#include <QList>
#include <QMultiHash>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QVariantAnimation;

namespace platform {

class AnnotationView;
class BaseMapTiles;
class CalloutBubble;
class LocationManager;
class MapViewDelegate;
class Overlay;
class OverlayView;
class UserLocationFeed;

// A slippy map in spherical Mercator at integer zoom levels. It draws its base
// map from the raster tiles of the tile server the run setting names (see
// BaseMapTiles), or a plain one (neutral ground, light graticule) without; then
// the overlays through their views, and the annotation views and the callout as
// child widgets on top. Dragging
// with the mouse or one finger pans; the wheel, a double click or a two-finger
// pinch zooms. Region changes, animated or not, are bracketed by the delegate's
// regionWillChange / regionDidChange.
class MapView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinZoomLevel = 3;
    static constexpr int kMaxZoomLevel = 19;

    explicit MapView(QWidget *parent = nullptr);
    MapView(const QRect &frame, QWidget *parent = nullptr);
    ~MapView() override;

    // Not owned; the delegate clears itself (setDelegate(nullptr)) before it goes.
    void setDelegate(MapViewDelegate *delegate) { delegate_ = delegate; }
    MapViewDelegate *delegate() const { return delegate_; }

    GeoCoordinate centerCoordinate() const;
    void setCenterCoordinate(const GeoCoordinate &center, bool animated = false);

    int zoomLevel() const { return zoomLevel_; }
    void setZoomLevel(int level);
    // View pixels per map point at the current level.
    double zoomScale() const;

    CoordinateRegion region() const;
    // Centres on the region and picks the closest level that shows all of it.
    void setRegion(const CoordinateRegion &region, bool animated = false);
    MapRect visibleMapRect() const;

    // Conversions between the map and a view's own coordinates (this map view
    // when no view is given).
    GeoCoordinate convertPointToCoordinate(const QPointF &point, const QWidget *fromView = nullptr) const;
    QPointF convertCoordinateToPoint(const GeoCoordinate &coordinate, const QWidget *toView = nullptr) const;
    QPointF pointForMapPoint(const MapPoint &point) const;
    MapPoint mapPointForPoint(const QPointF &point) const;
    QRectF rectForMapRect(const MapRect &rect) const;
    MapRect mapRectForRect(const QRectF &rect) const;

    // Overlays, drawn in the order added. The map asks its delegate for each
    // overlay's view when the overlay is added and keeps the view with it.
    void addOverlay(std::shared_ptr<Overlay> overlay);
    void removeOverlay(const std::shared_ptr<Overlay> &overlay);
    QList<std::shared_ptr<Overlay>> overlays() const;
    OverlayView *viewForOverlay(const Overlay *overlay) const;

    void addAnnotation(std::shared_ptr<Annotation> annotation);
    void addAnnotations(const QList<std::shared_ptr<Annotation>> &annotations);
    void removeAnnotation(const std::shared_ptr<Annotation> &annotation);
    QList<std::shared_ptr<Annotation>> annotations() const;
    // The view showing the annotation now, if it is on screen.
    AnnotationView *viewForAnnotation(const Annotation *annotation) const;
    // A view that went out of use, with that reuse identifier, or none.
    AnnotationView *dequeueReusableAnnotationView(const QString &identifier);

    void selectAnnotation(const std::shared_ptr<Annotation> &annotation);
    void deselectAnnotation();
    AnnotationView *selectedAnnotationView() const;
    // The callout bubble, while one is shown.
    QWidget *calloutView() const;

    // The base map's tiles; none draws the plain base map. A new map view
    // takes the tiles of the configured server.
    void setBaseMapTiles(std::shared_ptr<BaseMapTiles> tiles);
    const std::shared_ptr<BaseMapTiles> &baseMapTiles() const { return tiles_; }

    // While shown, the map follows the device's position with a location
    // manager of its own; the user-location annotation appears with the first fix.
    void setShowsUserLocation(bool shows);
    bool showsUserLocation() const { return showsUserLocation_; }
    UserLocation *userLocation() const { return userLocation_.get(); }
    // The location layer hands each fix here.
    void updateUserLocation(const GeoCoordinate &coordinate);

    // Places the annotation views and the callout for the current region.
    void layoutAnnotationViews();
    void selectAnnotationView(AnnotationView *view);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct OverlayEntry {
        std::shared_ptr<Overlay> overlay;
        std::unique_ptr<OverlayView> view;
    };
    struct AnnotationEntry {
        std::shared_ptr<Annotation> annotation;
        QPointer<AnnotationView> view;
    };

    void paintBaseMap(QPainter &painter) const;
    void paintGraticule(QPainter &painter) const;
    // Draws the tiles of the current level it has; false for any it lacks.
    void paintTiles(QPainter &painter) const;
    void setCenterMapPoint(const MapPoint &point);
    MapPoint normalized(const MapPoint &point) const;
    void zoomAround(const QPointF &point, int delta);
    void beginRegionChange(bool animated);
    void endRegionChange(bool animated);
    void stopAnimation();
    AnnotationView *obtainView(const std::shared_ptr<Annotation> &annotation);
    void recycle(AnnotationView *view);
    void placeView(AnnotationView *view, const Annotation &annotation);
    void panBy(const QPointF &delta);

    MapViewDelegate *delegate_ = nullptr;
    MapPoint center_;
    int zoomLevel_ = 12;
    std::vector<OverlayEntry> overlays_;
    std::vector<AnnotationEntry> annotations_;
    QMultiHash<QString, QPointer<AnnotationView>> reusable_;
    QPointer<AnnotationView> selected_;
    CalloutBubble *callout_ = nullptr;

    std::shared_ptr<BaseMapTiles> tiles_;

    bool showsUserLocation_ = false;
    std::unique_ptr<LocationManager> locationManager_;
    std::unique_ptr<UserLocationFeed> locationFeed_;
    bool hasUserFix_ = false;
    std::shared_ptr<UserLocation> userLocation_;
    QPointer<AnnotationView> userLocationView_;

    // Gesture state.
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPoint_;
    QPointF lastPoint_;
    int wheelRemainder_ = 0;
    double pinchStartDistance_ = 0.0;
    QPointF pinchCenter_;
    bool pinching_ = false;

    QVariantAnimation *animation_ = nullptr;
    bool changing_ = false;
    bool layingOut_ = false;
};

} // namespace platform
