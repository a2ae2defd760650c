#pragma once

#include "platform/mapkit/AnnotationView.h"

#include <QPointer>
#include <QRectF>
#include <QPainterPath>
#include <QTransform>

class QVariantAnimation;

namespace platform {

class MapView;

// A callout of its own for a pin: a dark, glossy, rounded bubble as wide as
// the map, its pointer over the pin it belongs to, with a content view for
// whatever it is to show. When the map adds it, it scrolls the map so that the
// bubble is in view and pops in (grow past full size, settle back, rest).
//
// The map adds it as the view of an annotation of its own, placed at the
// parent pin's coordinate; its centre offset lines it up with the map.
class CalloutMapAnnotationView : public AnnotationView {
    Q_OBJECT
public:
    CalloutMapAnnotationView(std::shared_ptr<Annotation> annotation, const QString &reuseIdentifier,
                             QWidget *parent = nullptr);
    ~CalloutMapAnnotationView() override;

    AnnotationView *parentAnnotationView() const { return parentAnnotationView_; }
    void setParentAnnotationView(AnnotationView *view) { parentAnnotationView_ = view; }
    MapView *mapView() const { return mapView_; }
    void setMapView(MapView *map) { mapView_ = map; }

    // Made on first use: clear, as large as the bubble's inside.
    QWidget *contentView();
    // The shadow falls 6 points below the bubble (very old systems flipped
    // the sign of shadow offsets; this one does not).
    double yShadowOffset() const { return 6.0; }
    QPointF offsetFromParent() const { return offsetFromParent_; }
    void setOffsetFromParent(const QPointF &offset) { offsetFromParent_ = offset; }
    double contentHeight() const { return contentHeight_; }
    void setContentHeight(double height) { contentHeight_ = height; }
    QRectF endFrame() const { return endFrame_; }

    void setAnnotation(std::shared_ptr<Annotation> annotation) override;
    void didMoveToSuperview() override;

    // Geometry, from the parent pin and the map.
    void prepareFrameSize();
    void prepareOffset();
    void prepareContentFrame();
    // The x of the pointer's tip, in the map's and in the callout's own coordinates.
    double relativeParentXPosition() const;
    // Scrolls the map (animated) so the whole bubble shows, with a margin.
    void adjustMapRegionIfNeeded();

    // The pop-in: three animations named after their steps.
    void animateIn();
    void animateInStepTwo();
    void animateInStepThree();
    double xTransformForScale(double scale) const;
    double yTransformForScale(double scale) const;
    // The transform drawn now (identity at rest), about the view's centre.
    QTransform currentTransform() const;
    double currentScale() const { return scale_; }
    // The running step's name, empty at rest.
    QString runningAnimation() const;

    // The bubble's outline and its gloss, in the view's own coordinates.
    QPainterPath bubblePath() const;
    QRectF bubbleRect() const;
    QRectF glossRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QSize defaultSize() const override { return {320, 108}; }

private:
    void runStep(const QString &name, const QEasingCurve &curve, int ms, double to,
                 void (CalloutMapAnnotationView::*next)());
    void setScale(double scale);

    QPointer<AnnotationView> parentAnnotationView_;
    QPointer<MapView> mapView_;
    QPointer<QWidget> contentView_;
    QRectF endFrame_;
    QPointF offsetFromParent_{8, -14};
    double contentHeight_ = 80;
    double scale_ = 1.0;
    QTransform transform_;
    QPointer<QVariantAnimation> animation_;
};

} // namespace platform
