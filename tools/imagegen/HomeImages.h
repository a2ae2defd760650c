#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <functional>

struct NamedImage {
    QString name;  // relative to the images folder
    QImage image;
};

QList<NamedImage> homeImages();
// The live player: its bars, back and favourites buttons and the eight
// camera-control buttons, each with a pressed look.
QList<NamedImage> playerImages();
