/*
 * Draws an annotation's marker as a widget on the map: the set image, else a red disc with a white
 * ring. The setters that change annotation, size or offset ask the parent map to lay its
 * annotation views out again. A left click released inside the view asks the map to select it. The
 * map is found only as a MapView parent widget, so a view placed elsewhere relays nothing.
 */
#include "platform/mapkit/AnnotationView.h"

#include "platform/mapkit/MapView.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, const QString &reuseIdentifier,
                               QWidget *parent)
    : QWidget(parent), annotation_(std::move(annotation)), reuseIdentifier_(reuseIdentifier)
{
    setAttribute(Qt::WA_TranslucentBackground);
    resize(defaultSize());
}

AnnotationView::~AnnotationView() = default;

void AnnotationView::setAnnotation(std::shared_ptr<Annotation> annotation)
{
    annotation_ = std::move(annotation);
    if (MapView *map = mapView())
        map->layoutAnnotationViews();
}

void AnnotationView::setImage(const QImage &image)
{
    image_ = image;
    // The view takes the image's device-independent size, so a 32-pixel image at ratio 2 makes a
    // 16-pixel view; a null image returns the view to defaultSize().
    resize(image_.isNull() ? defaultSize() : image_.deviceIndependentSize().toSize());
    if (MapView *map = mapView())
        map->layoutAnnotationViews();
    update();
}

void AnnotationView::setCenterOffset(const QPointF &offset)
{
    centerOffset_ = offset;
    if (MapView *map = mapView())
        map->layoutAnnotationViews();
}

void AnnotationView::setRightCalloutAccessoryView(QWidget *view)
{
    // The old accessory is deleted on the loop, unless the same widget is set again.
    if (rightAccessory_ && rightAccessory_ != view)
        rightAccessory_->deleteLater();
    rightAccessory_ = view;
    if (view) {
        // Kept hidden with the pin until a callout shows it.
        view->setParent(this);
        view->hide();
    }
}

MapView *AnnotationView::mapView() const
{
    return qobject_cast<MapView *>(parentWidget());
}

void AnnotationView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image_.isNull())
        painter.drawImage(rect(), image_);
    else
        paintDefault(painter);
}

void AnnotationView::paintDefault(QPainter &painter)
{
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(QColor(200, 40, 40));
    painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
}

void AnnotationView::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void AnnotationView::mouseReleaseEvent(QMouseEvent *event)
{
    // A click counts only if the press was left-button and the release lands inside the view, so
    // dragging off the pin cancels it.
    if (pressed_ && rect().contains(event->position().toPoint())) {
        if (MapView *map = mapView())
            map->selectAnnotationView(this);
    }
    pressed_ = false;
    event->accept();
}

} // namespace platform
