#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

namespace platform {

// Named images of the resource folder, and the image helpers the screens share.
class UIImage {
public:
    // The file of that name in the resource folder ("images/" is searched too),
    // read anew on each call; nothing is cached. A null image when it cannot be read.
    static QImage imageNamed(const QString &name);

    // Aspect fill with the centre kept: the result is exactly the target size
    // and the image covers it completely.
    static QImage imageByScalingAndCroppingForSize(const QImage &image, const QSizeF &target);
};

} // namespace platform
