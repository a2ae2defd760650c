/*
 * Paints the default looks of two annotation views, each resized to its defaultSize on
 * construction: a red pin with a light dot in its head, and a blue disc with a white rim.
 */
#include "platform/mapkit/PinAnnotationView.h"

#include <QPainter>
#include <QPainterPath>

namespace platform {

PinAnnotationView::PinAnnotationView(std::shared_ptr<Annotation> annotation, const QString &reuseIdentifier,
                                     QWidget *parent)
    : AnnotationView(std::move(annotation), reuseIdentifier, parent)
{
    resize(defaultSize());
}

void PinAnnotationView::paintDefault(QPainter &painter)
{
    const QRectF r = rect();
    // The head leaves 2 pixels on each side: for the 22x34 pin its radius is 9, centred 11 pixels
    // below the top.
    const double headRadius = r.width() / 2.0 - 2.0;
    const QPointF head(r.center().x(), headRadius + 2.0);
    QPainterPath path;
    path.moveTo(r.center().x(), r.bottom());
    path.lineTo(head.x() - headRadius * 0.6, head.y() + headRadius * 0.8);
    // The line ends where the arc starts, at 233 degrees (0.6 radius left, 0.8 below the centre).
    // Sweeping 286 degrees clockwise over the top, the arc stops at the mirrored point on the
    // right. Closing the path returns to the tip.
    path.arcTo(QRectF(head.x() - headRadius, head.y() - headRadius, 2 * headRadius, 2 * headRadius), 233, -286);
    path.closeSubpath();
    painter.setPen(QPen(QColor(120, 20, 20), 1));
    painter.setBrush(QColor(214, 48, 40));
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(head, headRadius * 0.35, headRadius * 0.35);
}

UserLocationView::UserLocationView(std::shared_ptr<Annotation> annotation, QWidget *parent)
    : AnnotationView(std::move(annotation), QStringLiteral("UserLocation"), parent)
{
    resize(defaultSize());
}

void UserLocationView::paintDefault(QPainter &painter)
{
    // The 2-pixel inset keeps the 3-pixel pen inside the widget, since half of the pen's width
    // falls outside the outline.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(QColor(30, 120, 230));
    painter.drawEllipse(r);
}

} // namespace platform
