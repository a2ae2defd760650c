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
