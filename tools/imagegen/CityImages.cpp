// The city choosers' and the road and search screens' images: the camera-count
// badges (blue below ten cameras, orange from ten up), the bar's back button
// and the map button.
#include "HomeImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A rounded tag 32 x 26 in two tones; the count is the button's title over it.
QImage countBadge(QColor top, QColor bottom, QColor rim)
{
    QImage image = blankImage(32, 26);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QLinearGradient g = verticalGradient(2, 24, top, bottom);
    drawGlossyPill(p, QRectF(1.5, 2.5, 29, 21), 10.5, g, rim, QRectF(4, 4, 24, 8), 4, 60);
    return image;
}

// A bar button: translucent white on the blue bar, with a pointed left edge
// when it leads back.
QImage barButton(int w, int h, bool back)
{
    QImage image = blankImage(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    if (back) {
        shape.moveTo(1, h / 2.0);
        shape.lineTo(11, 1.5);
        shape.lineTo(w - 5.5, 1.5);
        shape.quadTo(w - 1.5, 1.5, w - 1.5, 5.5);
        shape.lineTo(w - 1.5, h - 5.5);
        shape.quadTo(w - 1.5, h - 1.5, w - 5.5, h - 1.5);
        shape.lineTo(11, h - 1.5);
        shape.closeSubpath();
    } else {
        shape.addRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), 5, 5);
    }
    const QLinearGradient g = verticalGradient(0, h, QColor(92, 146, 210), QColor(36, 84, 142));
    p.fillPath(shape, g);
    p.setPen(QPen(QColor(20, 56, 102), 1));
    p.drawPath(shape);
    return image;
}

// The map button: a folded map with a pin, 36 x 30.
QImage mapButton()
{
    QImage image = barButton(36, 30, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath fold = polygonPath({{8, 9}, {14, 7}, {21, 9}, {28, 7}, {28, 21}, {21, 23}, {14, 21}, {8, 23}});
    p.fillPath(fold, QColor(240, 244, 250));
    p.setPen(QPen(QColor(150, 170, 196), 1));
    p.drawLine(QPointF(14, 7), QPointF(14, 21));
    p.drawLine(QPointF(21, 9), QPointF(21, 23));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(226, 66, 54));
    p.drawEllipse(QPointF(18, 13), 3.2, 3.2);
    QPainterPath tip;
    tip.moveTo(15.4, 14.5);
    tip.lineTo(18, 19);
    tip.lineTo(20.6, 14.5);
    p.drawPath(tip);
    return image;
}

} // namespace

QList<NamedImage> cityImages()
{
    return {
        {QStringLiteral("icon_top1.png"), countBadge(QColor(96, 160, 226), QColor(40, 104, 184), QColor(30, 80, 146))},
        {QStringLiteral("icon_top2.png"), countBadge(QColor(255, 168, 72), QColor(232, 96, 28), QColor(184, 70, 16))},
        {QStringLiteral("back-btn.png"), barButton(52, 30, true)},
        {QStringLiteral("map-btn.png"), mapButton()},
    };
}
