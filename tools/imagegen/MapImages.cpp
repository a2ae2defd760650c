// The map screen's camera pin.
#include "HomeImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A drop-shaped pin whose tip (bottom centre) marks the camera, with a small
// camera on its head.
QImage cameraPin()
{
    QImage image = blankImage(28, 38);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF head(14, 13);
    const double r = 11.5;
    QPainterPath drop;
    drop.moveTo(14, 37.5);
    drop.cubicTo(11, 30, head.x() - r, 22, head.x() - r, head.y());
    drop.arcTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 180, -180);
    drop.cubicTo(head.x() + r, 22, 17, 30, 14, 37.5);
    drop.closeSubpath();
    const QLinearGradient fill = verticalGradient(1, 37, QColor(255, 132, 60), QColor(214, 64, 24));
    p.setPen(QPen(QColor(140, 36, 10), 1.2));
    p.setBrush(fill);
    p.drawPath(drop);
    // The camera: body, lens and the little viewfinder.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6.5, 9, 15, 10), 2.2, 2.2);
    p.drawRect(QRectF(10.5, 7, 5, 3));
    p.setBrush(QColor(214, 64, 24));
    p.drawEllipse(QPointF(14, 14), 3.4, 3.4);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(14, 14), 1.4, 1.4);
    return image;
}

} // namespace

QList<NamedImage> mapImages()
{
    return {{QStringLiteral("poi.png"), cameraPin()}};
}
