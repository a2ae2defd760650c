/*
 * Paints the detail-disclosure image by hand into a transparent 29 by 31 premultiplied-ARGB image:
 * a dark shadow disc, a gradient-filled disc with a white rim, and a rounded white chevron.
 */
#include "platform/uikit/SystemImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace platform {

QImage SystemImages::detailDisclosureButton()
{
    QImage image(29, 31, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(2.5, 3.5, 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // The shadow is painted first, one point lower, so the main disc lies over it.
    p.drawEllipse(disc.translated(0, 1));
    QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
    fill.setColorAt(0, QColor(92, 148, 232));
    fill.setColorAt(0.5, QColor(36, 98, 214));
    fill.setColorAt(1, QColor(24, 78, 190));
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(fill);
    p.drawEllipse(disc);
    QPainterPath chevron;
    // The disc's centre is at (14.5, 15.5): the chevron's ends sit 6 points above and below that
    // height, with its tip at x 18.
    chevron.moveTo(12.0, 9.5);
    chevron.lineTo(18.0, 15.5);
    chevron.lineTo(12.0, 21.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(chevron);
    return image;
}

} // namespace platform
