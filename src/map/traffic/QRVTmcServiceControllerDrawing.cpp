// The tiles of the traffic service: handed to the traffic work thread to be
// drawn, and installed as overlays when they come back.

#include "map/traffic/QRVTmcServiceController.h"

#include "map/traffic/QRVTmcImageOverlay.h"

#include <QPainter>

double QRVTmcServiceController::strokeWidthForLevel(int level)
{
    return tmcdraw::strokeWidthForLevel(level);
}

std::optional<QImage> QRVTmcServiceController::CGContextRefMyCreateBitmapContext(std::vector<uchar> &buffer,
                                                                                 int width, int height)
{
    return tmcdraw::createSurface(buffer, width, height);
}

tmcwork::TileWork QRVTmcServiceController::tileWork(const QString &key)
{
    tmcwork::TileWork work;
    work.epoch = guard_->epoch();
    work.key = key;
    work.zoomLevel = zoomLevel_;
    work.vectorPath = vectorFilePath(key);
    work.basePath = baseImagePath(key);
    work.colouredPath = colouredImagePath(key);
    work.statusPath = statusFilePath();
    return work;
}

void QRVTmcServiceController::Drawing(const QString &key, const QString &colouredPath)
{
    if (mapisMoving_)
        return;
    if (key.split(QLatin1Char('&')).size() < 3)
        return;
    tmcwork::TileWork work = tileWork(key);
    work.ticket = ++lastTicket_;
    work.colouredPath = colouredPath;
    // A later drawing of the same tile replaces this one.
    drawing_.insert(key, work.ticket);
    tmcwork::run<tmcwork::TileResult>([work, guard = guard_] { return tmcwork::drawTile(work, *guard); },
                                      std::weak_ptr(tileInbox_));
}

void QRVTmcServiceController::tileDrawn(const tmcwork::TileResult &result)
{
    if (judging_ && judging_->ticket == result.ticket) {
        tileJudged(result);
        return;
    }
    // Installed only while it is the drawing that counts: a tile that left the
    // screen, or was asked for again, is not shown from it.
    const auto at = drawing_.constFind(result.key);
    if (at == drawing_.constEnd() || *at != result.ticket)
        return;
    drawing_.erase(at);
    refusedPoints_ += result.refusedPoints;
    if (result.epoch == guard_->epoch() && !result.shownPath.isEmpty())
        publish(result);
}

void QRVTmcServiceController::publish(const tmcwork::TileResult &result)
{
    const platform::GeoCoordinate &sw = result.southWest;
    const platform::GeoCoordinate &ne = result.northEast;
    const platform::GeoCoordinate center{sw.latitude + (ne.latitude - sw.latitude) / 2.0,
                                         sw.longitude + (ne.longitude - sw.longitude) / 2.0};
    published_.insert(result.key);
    const auto overlay = QRVTmcImageOverlay::initCoordinateWithmin(sw, ne, center, result.shownPath);
    if (delegate_)
        delegate_->qrvtmcServiceReturnImageOverlay(overlay);
}

QImage QRVTmcServiceController::addImage(const QImage &a, const QImage &b)
{
    QImage out(b.size(), QImage::Format_RGBA8888_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawImage(QPointF(0, 0), b);
    painter.drawImage(QPointF(20, 20), a);
    return out;
}
