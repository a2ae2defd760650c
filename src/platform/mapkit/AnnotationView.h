#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace platform {

class Annotation;
class MapView;

// The view that marks an annotation on the map. Views are reused: the map
// keeps views that scrolled away or whose annotation left, by their reuse
// identifier, and hands them out again through dequeueReusableAnnotationView.
class AnnotationView : public QWidget {
    Q_OBJECT
public:
    AnnotationView(std::shared_ptr<Annotation> annotation, const QString &reuseIdentifier,
                   QWidget *parent = nullptr);
    ~AnnotationView() override;

    const std::shared_ptr<Annotation> &annotation() const { return annotation_; }
    virtual void setAnnotation(std::shared_ptr<Annotation> annotation);

    QString reuseIdentifier() const { return reuseIdentifier_; }

    QImage image() const { return image_; }
    void setImage(const QImage &image);

    // Shift of the view's centre from the annotation's point, in pixels.
    QPointF centerOffset() const { return centerOffset_; }
    void setCenterOffset(const QPointF &offset);

    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool can) { canShowCallout_ = can; }

    // Shown at the right of the callout; the annotation view owns it.
    QWidget *rightCalloutAccessoryView() const { return rightAccessory_; }
    void setRightCalloutAccessoryView(QWidget *view);

    bool isSelected() const { return selected_; }

    // Where the view's centre lies from the annotation's point; a pin lifts
    // itself so that its bottom edge stands on the point.
    virtual QPointF anchorOffset() const { return centerOffset_; }

    MapView *mapView() const;

    // The map has added the view and placed it for its annotation.
    virtual void didMoveToSuperview() {}

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    virtual void prepareForReuse() {}
    // Size of the view when no image has been set.
    virtual QSize defaultSize() const { return {16, 16}; }
    virtual void paintDefault(QPainter &painter);

private:
    friend class MapView;
    void setSelected(bool selected) { selected_ = selected; }

    std::shared_ptr<Annotation> annotation_;
    QString reuseIdentifier_;
    QImage image_;
    QPointF centerOffset_;
    bool canShowCallout_ = false;
    bool selected_ = false;
    bool pressed_ = false;
    QPointer<QWidget> rightAccessory_;
};

} // namespace platform
