// The member screens' and the about screen's images: the remember checkbox in
// both states, the city field, the member camera row's icon and play mark, and
// the client's icon.
#include "HomeImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage checkBox(bool on)
{
    QImage image = blankImage(26, 26);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(on ? QColor(35, 85, 143) : QColor(150, 160, 174), 1.5));
    p.setBrush(on ? QColor(63, 127, 198) : QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(2, 2, 22, 22), 5, 5);
    if (on) {
        QPainterPath tick;
        tick.moveTo(7, 13.5);
        tick.lineTo(11.5, 18);
        tick.lineTo(19.5, 8.5);
        p.setPen(QPen(Qt::white, 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    return image;
}

QImage cityField()
{
    return listField(204, 32, QColor(201, 210, 222), QColor(247, 249, 252), QRectF(184, 13, 10, 6),
                     QColor(110, 120, 138));
}

QImage playMark()
{
    QImage image = blankImage(24, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(63, 127, 198), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    const QPainterPath play = polygonPath({{9.5, 7}, {17, 12}, {9.5, 17}});
    p.fillPath(play, QColor(63, 127, 198));
    return image;
}

// A camera on a blue tile: the client's icon (with its shadow and a light)
// and, small, the member row's icon. Drawn on a 70-point grid and scaled.
QImage cameraTile(int size, bool icon)
{
    QImage image = blankImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 70.0, size / 70.0);
    const QLinearGradient g =
        verticalGradient(0, 70, QColor(74, 138, 210), icon ? QColor(27, 69, 119) : QColor(35, 85, 143));
    p.setPen(Qt::NoPen);
    const QRectF tile = icon ? QRectF(2, 1, 66, 66) : QRectF(0, 0, 70, 70);
    if (icon) {
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(tile.translated(0, 3), 15, 15);
    }
    p.setBrush(g);
    p.drawRoundedRect(tile, 15, 15);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 23, 32, 24), 4, 4);
    const QPainterPath lens = polygonPath({{44, 35}, {58, 25}, {58, 45}});
    p.drawPath(lens);
    if (icon) {
        p.setBrush(QColor(255, 198, 41));
        p.drawEllipse(QPointF(21, 31), 3.5, 3.5);
    }
    return image;
}

} // namespace

QList<NamedImage> memberImages()
{
    return {
        {QStringLiteral("member_checkBox_yes.png"), checkBox(true)},
        {QStringLiteral("member_checkBox_no.png"), checkBox(false)},
        {QStringLiteral("member_city_field.png"), cityField()},
        {QStringLiteral("member_camera.png"), cameraTile(30, false)},
        {QStringLiteral("member_play.png"), playMark()},
        {QStringLiteral("about_icon.png"), cameraTile(70, true)},
    };
}
