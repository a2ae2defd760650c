#pragma once

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QList>
#include <QString>
#include <functional>

struct NamedImage {
    QString name;  // relative to the images folder
    QImage image;
};

// Drawing pieces every image set uses.
QFont cjk(int px, bool bold = false);
// A five-pointed star, point up, with its outer and inner radius.
QPainterPath starPath(QPointF centre, double outer, double inner);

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
