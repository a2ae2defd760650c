#pragma once

#include "platform/mapkit/OverlayView.h"

#include <QImage>
#include <QString>
#include <optional>

class QRVTmcImageOverlay;

// Draws a traffic tile's image, read from its file on every draw, stretched
// over the tile's whole rectangle.
class QRVTmcImageOverlayView : public platform::OverlayView {
public:
    static std::unique_ptr<QRVTmcImageOverlayView> initWithOverlay(std::shared_ptr<QRVTmcImageOverlay> overlay);
    explicit QRVTmcImageOverlayView(std::shared_ptr<QRVTmcImageOverlay> overlay);

    // The decoded image at the path, or none when there is no such file.
    static std::optional<QImage> tmcImage(const QString &path);

    void drawMapRect(const platform::MapRect &mapRect, double zoomScale, QPainter *context) override;

    // Draws the image with its own pixel size at the point, in the tile
    // images' orientation (bottom row up).
    static void drawImage(QPainter *context, const QImage &image, const QPointF &point);
};
