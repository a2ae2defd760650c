/*
 * Loads named images from the resource bundle and makes aspect-fill crops of exactly a target
 * size.
 */
#include "platform/uikit/UIImage.h"

#include "platform/foundation/Bundle.h"

#include <QFileInfo>
#include <QPainter>

namespace platform {

QImage UIImage::imageNamed(const QString &name)
{
    if (name.isEmpty())
        return {};
    // The name is tried as given and then under images/; the first file that exists and decodes
    // wins.
    for (const QString &path : {Bundle::pathForResource(name),
                                Bundle::pathForResource(QStringLiteral("images/") + name)}) {
        if (QFileInfo(path).isFile()) {
            QImage image(path);
            if (!image.isNull())
                return image;
        }
    }
    return {};
}

QImage UIImage::imageByScalingAndCroppingForSize(const QImage &image, const QSizeF &target)
{
    const int W = qRound(target.width());
    const int H = qRound(target.height());
    if (image.isNull() || W <= 0 || H <= 0)
        return {};
    // The target is transparent, premultiplied ARGB at the rounded target size.
    QImage result(W, H, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = image.width();
    const double h = image.height();
    // When the sizes already match, the image is drawn as is, without scaling or centring.
    if (qFuzzyCompare(w, target.width()) && qFuzzyCompare(h, target.height())) {
        painter.drawImage(QRectF(0, 0, W, H), image);
        return result;
    }
    const double fw = target.width() / w;
    const double fh = target.height() / h;
    // The larger factor makes the image cover both sides. For example, a 200x100 image into
    // 100x100 gives fw 0.5, fh 1 and s 1, so it is drawn 200x100 at x -50 and the centre stays in
    // view.
    const double s = std::max(fw, fh);
    const QSizeF drawn(w * s, h * s);
    QPointF origin(0, 0);
    if (fw > fh)
        origin.setY((target.height() - drawn.height()) * 0.5);
    else if (fh > fw)
        origin.setX((target.width() - drawn.width()) * 0.5);
    painter.drawImage(QRectF(origin, drawn), image);
    return result;
}

} // namespace platform
