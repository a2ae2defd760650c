#include "map/traffic/QRVTmcImageOverlayView.h"

#include "map/traffic/QRVTmcImageOverlay.h"

#include <QFile>
#include <QPainter>

namespace {
// Tile images are stored with the tile's north edge in their bottom row (the
// renderer draws with y growing upward). Drawing the image into the rectangle
// with its rows reversed puts that bottom row along the north edge.
void drawFlipped(QPainter *context, const QImage &image, const QRectF &target)
{
    context->translate(target.left(), target.bottom());
    context->scale(target.width() / image.width(), -target.height() / image.height());
    context->drawImage(QPointF(0, 0), image);
}
} // namespace

std::unique_ptr<QRVTmcImageOverlayView> QRVTmcImageOverlayView::initWithOverlay(std::shared_ptr<QRVTmcImageOverlay> overlay)
{
    return std::make_unique<QRVTmcImageOverlayView>(std::move(overlay));
}

QRVTmcImageOverlayView::QRVTmcImageOverlayView(std::shared_ptr<QRVTmcImageOverlay> overlay)
    : platform::OverlayView(std::move(overlay))
{
}

std::optional<QImage> QRVTmcImageOverlayView::tmcImage(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(file.readAll()))
        return std::nullopt;
    return image;
}

void QRVTmcImageOverlayView::drawMapRect(const platform::MapRect &, double, QPainter *context)
{
    const auto *tile = dynamic_cast<const QRVTmcImageOverlay *>(overlay().get());
    if (!tile || !context)
        return;
    // Read anew on every draw: the service replaces and deletes tile files
    // underneath us, and a deleted file must stop showing.
    const std::optional<QImage> image = tmcImage(tile->imagePath());
    if (!image || image->isNull())
        return;
    const QRectF target = rectForMapRect(tile->boundingMapRect());
    context->save();
    context->setRenderHint(QPainter::SmoothPixmapTransform);
    drawFlipped(context, *image, target);
    context->restore();
}

void QRVTmcImageOverlayView::drawImage(QPainter *context, const QImage &image, const QPointF &point)
{
    if (!context || image.isNull())
        return;
    context->save();
    drawFlipped(context, image, QRectF(point, QSizeF(image.width(), image.height())));
    context->restore();
}
