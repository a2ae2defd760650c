#pragma once

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>

struct NamedImage {
    QString name;  // relative to the images folder
    QImage image;
};

// Drawing pieces every image set uses.
QFont cjk(int px, bool bold = false);
// A five-pointed star, point up, with its outer and inner radius.
QPainterPath starPath(QPointF centre, double outer, double inner);
// A closed polygon through the points, in order.
QPainterPath polygonPath(std::initializer_list<QPointF> points);
// A gradient from `top` at y0 down to `bottom` at y1.
QLinearGradient verticalGradient(double y0, double y1, const QColor &top, const QColor &bottom);
// A transparent canvas to draw on.
QImage blankImage(int w, int h);
// A rounded box (rim and fill) with a small arrow pointing down in the given
// box at its right: a button or field that opens a list.
QImage listField(int w, int h, QColor rim, QColor fill, QRectF arrow, QColor arrowColour);
// A rounded pill filled with a gradient, with a rim and a soft white shine
// over its upper part.
void drawGlossyPill(QPainter &p, const QRectF &body, double radius, const QLinearGradient &fill, QColor rim,
                    const QRectF &shine, double shineRadius, int shineAlpha);

QList<NamedImage> homeImages();
// The city choosers' count badges, the bars' back button and the map button.
QList<NamedImage> cityImages();
// The live player: its bars, back and favourites buttons and the eight
// camera-control buttons, each with a pressed look.
QList<NamedImage> playerImages();
// The member login and list, and the about screen.
QList<NamedImage> memberImages();
// The map screen's camera pin.
QList<NamedImage> mapImages();
