// Tile rendering of the traffic service: vector texts become a green base
// tile, kept for good, and a coloured tile with the roads the status lists.

#include "map/traffic/QRVTmcServiceController.h"

#include "map/traffic/QRVTmcImageOverlay.h"
#include "map/traffic/TmcText.h"
#include "platform/foundation/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>

namespace {

// Single-precision components, as the tile colours were always defined.
const QColor kBaseColour = QColor::fromRgbF(0.298039f, 0.788235f, 0.298039f, 0.8f);
const QColor kJamColour = QColor::fromRgbF(0.866667f, 0.243137f, 0.117646f, 1.0f);
const QColor kSlowColour = QColor::fromRgbF(0.913725f, 0.721568f, 0.141176f, 1.0f);

// Qt maps PNG quality 80 to zlib level 1: about the size of the default
// level and several times faster to write.
constexpr int kPngQuality = 80;

// Tiles larger than this are refused: nothing the service draws comes close.
constexpr int kMaxSurfaceSide = 4096;

// How far past the tile's edges a stroke is still drawn: wider than the
// widest stroke's mitred corner, so that what shows is the same.
constexpr double kClipMargin = 32.0;

// The part of the segment near the tile (Liang-Barsky); false when none is.
// A point hundreds of thousands of pixels away (a road to the pole, a
// coordinate that reads as 0) would have the rasteriser cover that distance,
// tens of milliseconds a stroke.
bool clipToView(QPointF &from, QPointF &to, double width, double height)
{
    const double x0 = from.x(), y0 = from.y();
    const double dx = to.x() - x0, dy = to.y() - y0;
    double enter = 0.0, leave = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + kClipMargin, width + kClipMargin - x0, y0 + kClipMargin, height + kClipMargin - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    if (leave < 1.0)
        to = QPointF(x0 + leave * dx, y0 + leave * dy);
    if (enter > 0.0)
        from = QPointF(x0 + enter * dx, y0 + enter * dy);
    return true;
}

QPen roadPen(const QColor &colour, double width)
{
    QPen pen(colour, width);
    // The drawing layer's defaults the tiles were designed with: butt ends,
    // mitred corners with a miter limit of 10 line widths (Qt counts half widths).
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(5.0);
    return pen;
}

} // namespace

double QRVTmcServiceController::strokeWidthForLevel(int level)
{
    switch (level) {
    case 18:
        return 5.0;
    case 17:
        return 4.0;
    case 16:
    case 15:
        return 3.0;
    default:
        return 2.0;
    }
}

std::optional<QImage> QRVTmcServiceController::CGContextRefMyCreateBitmapContext(std::vector<uchar> &buffer,
                                                                                 int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
        std::fputs("Contextnotcreated!", stderr);
        return std::nullopt;
    }
    try {
        buffer.assign(size_t(width) * size_t(height) * 4, 0);
    } catch (const std::bad_alloc &) {
        std::fputs("Memorynotallocated!", stderr);
        return std::nullopt;
    }
    QImage surface(buffer.data(), width, height, width * 4, QImage::Format_RGBA8888_Premultiplied);
    if (surface.isNull()) {
        buffer.clear();
        std::fputs("Contextnotcreated!", stderr);
        return std::nullopt;
    }
    return surface;
}

bool QRVTmcServiceController::writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

bool QRVTmcServiceController::writePng(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Light compression: tiles are written on the main thread.
    if (!image.save(&file, "PNG", kPngQuality)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool QRVTmcServiceController::isDrawableSize(const QString &key, const QByteArray &vectorBytes)
{
    const qsizetype points = tmctext::pointCount(vectorBytes);
    if (points <= tmctext::kMaxTilePoints)
        return true;
    platform::Log::write(QStringLiteral("The road tile %1 holds %2 points, more than the %3 a tile is drawn with: "
                                        "it is not drawn")
                             .arg(key)
                             .arg(points)
                             .arg(tmctext::kMaxTilePoints));
    return false;
}

// Where a tile's roads land on its surface, and how they are cut to it.
struct QRVTmcServiceController::TileProjection {
    double w = 0, h = 0;
    platform::MapPoint a;
    double dx = 0, dy = 0;

    TileProjection(double width, double height, const platform::GeoCoordinate &southWest,
                   const platform::GeoCoordinate &northEast)
        : w(width),
          h(height),
          a(platform::mapPointForCoordinate({northEast.latitude, southWest.longitude}))
    {
        const platform::MapPoint b = platform::mapPointForCoordinate({southWest.latitude, northEast.longitude});
        dx = b.x - a.x;
        dy = b.y - a.y;
    }
    bool isDrawable() const { return dx > 0.0 && dy > 0.0; }

    // The road's segments as they are stroked, cut to the tile: onSegment(from,
    // to, continues) with continues when from is where the last one ended.
    // Returns the points left out: their position projects beyond any number.
    template <typename OnSegment>
    qsizetype forEachSegment(const tmctext::Road &road, OnSegment &&onSegment) const
    {
        qsizetype refused = 0;
        std::optional<QPointF> previous;
        std::optional<QPointF> penAt;
        for (const QPointF &point : road.points) {
            const platform::MapPoint p = platform::mapPointForCoordinate({point.y(), point.x()});
            const QPointF pixel(float(w * (p.x - a.x) / dx), float(h * (p.y - a.y) / dy));
            // A longitude such as 1e308 projects beyond any number.
            if (!std::isfinite(pixel.x()) || !std::isfinite(pixel.y())) {
                ++refused;
                continue;
            }
            if (previous) {
                QPointF from = *previous;
                QPointF to = pixel;
                if (clipToView(from, to, w, h)) {
                    onSegment(from, to, from == penAt);
                    penAt = to;
                }
            }
            previous = pixel;
        }
        return refused;
    }
};

bool QRVTmcServiceController::isDrawableLength(const QString &key, const QString &vectorText,
                                               const platform::GeoCoordinate &southWest,
                                               const platform::GeoCoordinate &northEast)
{
    const TileProjection projection(kTileSize, kTileSize, southWest, northEast);
    if (!projection.isDrawable())
        return true; // nothing of it is drawn
    double length = 0.0;
    for (const tmctext::Road &road : tmctext::parseRoads(vectorText))
        projection.forEachSegment(road, [&](const QPointF &from, const QPointF &to, bool) {
            length += std::hypot(to.x() - from.x(), to.y() - from.y());
        });
    if (length <= kMaxDrawnLength)
        return true;
    platform::Log::write(QStringLiteral("The road tile %1 has roads %2 pixels long, more than the %3 a tile is "
                                        "drawn with: it is not drawn")
                             .arg(key)
                             .arg(qint64(length))
                             .arg(qint64(kMaxDrawnLength)));
    return false;
}

// Draws the roads of the vector text onto the surface: all in green, or only
// those the status lists in their level's colour. Returns whether any road
// was drawn in colour.
bool QRVTmcServiceController::renderRoads(QImage &surface, const QString &vectorText,
                                          const platform::GeoCoordinate &southWest,
                                          const platform::GeoCoordinate &northEast, bool colourByLevel)
{
    const TileProjection projection(surface.width(), surface.height(), southWest, northEast);
    if (!projection.isDrawable())
        return false;

    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    // The surface's origin is its bottom-left corner with y growing upward, so
    // the tile's north edge lands in the stored image's bottom row (the
    // overlay view turns it north-up again).
    painter.setTransform(QTransform(1, 0, 0, -1, 0, projection.h));
    painter.setBrush(Qt::NoBrush); // the fill is transparent white: only strokes show
    const double width = strokeWidthForLevel(zoomLevel_);
    const QHash<QString, QString> *levels = colourByLevel && tmcDataDictionary_ ? &*tmcDataDictionary_ : nullptr;
    if (colourByLevel && (!levels || levels->isEmpty()))
        return false;
    if (!colourByLevel)
        painter.setPen(roadPen(kBaseColour, width));

    bool painted = false;
    for (const tmctext::Road &road : tmctext::parseRoads(vectorText)) {
        if (levels) {
            const auto level = levels->constFind(road.id);
            if (level == levels->constEnd())
                continue;
            painter.setPen(roadPen(*level == QLatin1String("A") ? kJamColour : kSlowColour, width));
            painted = true;
        }
        QPainterPath path;
        refusedPoints_ += projection.forEachSegment(road, [&](const QPointF &from, const QPointF &to, bool continues) {
            if (!continues)
                path.moveTo(from);
            path.lineTo(to);
        });
        painter.drawPath(path);
    }
    return painted;
}

void QRVTmcServiceController::trasformToPngWithData(const QByteArray &bytes, const QString &path, const QSizeF &size,
                                                    const platform::GeoCoordinate &southWest,
                                                    const platform::GeoCoordinate &northEast)
{
    const std::optional<QString> text = tmctext::decodeUtf8(bytes);
    if (!text)
        return;
    std::vector<uchar> buffer;
    std::optional<QImage> surface = CGContextRefMyCreateBitmapContext(buffer, int(size.width()), int(size.height()));
    if (!surface)
        return;
    renderRoads(*surface, *text, southWest, northEast, false);
    writePng(*surface, path);
}

std::optional<QString> QRVTmcServiceController::tartgetImageWithPath(const QString &basePath,
                                                                      const QString &statusPath,
                                                                      const QString &vectorPath,
                                                                      const platform::GeoCoordinate &southWest,
                                                                      const platform::GeoCoordinate &northEast)
{
    QFile vectorFile(vectorPath);
    if (!vectorFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray vectorBytes = vectorFile.readAll();
    const std::optional<QString> vectorText = tmctext::decodeUtf8(vectorBytes);

    QImage base;
    if (!base.load(basePath, "PNG")) {
        // A base tile that does not decode (a torn write, a damaged disk) is
        // rendered again rather than failing this tile for good.
        if (!QFile::exists(basePath) || !vectorText)
            return std::nullopt;
        QFile::remove(basePath);
        trasformToPngWithData(vectorBytes, basePath, QSizeF(kTileSize, kTileSize), southWest, northEast);
        if (!base.load(basePath, "PNG"))
            return std::nullopt;
    }

    std::vector<uchar> buffer;
    std::optional<QImage> surface = CGContextRefMyCreateBitmapContext(buffer, base.width(), base.height());
    if (!surface)
        return std::nullopt;
    {
        QPainter painter(&*surface);
        painter.drawImage(QRect(0, 0, base.width(), base.height()), base);
    }

    if (!tmcDataDictionary_ && QFile::exists(statusPath)) {
        QFile statusFile(statusPath);
        if (statusFile.open(QIODevice::ReadOnly)) {
            const std::optional<QString> statusText = tmctext::decodeUtf8(statusFile.readAll());
            tmcDataDictionary_ = statusText ? tmctext::parseStatus(*statusText) : QHash<QString, QString>();
        }
    }

    if (!vectorText)
        return std::nullopt;
    if (!renderRoads(*surface, *vectorText, southWest, northEast, true))
        return basePath;

    const QString colouredPath = contentsDirectory_ + QLatin1Char('/') + QFileInfo(basePath).fileName();
    writePng(*surface, colouredPath);
    return colouredPath;
}

void QRVTmcServiceController::Drawing(const QString &key, const QString &colouredPath)
{
    if (mapisMoving_)
        return;
    if (key.split(QLatin1Char('&')).size() < 3)
        return;
    QFile vectorFile(vectorFilePath(key));
    if (!vectorFile.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = vectorFile.readAll();
    if (bytes.isEmpty())
        return;
    if (!isDrawableSize(key, bytes)) {
        // Kept by an earlier version: fetched again at the next step, and
        // refused there unless the server has thinned it.
        vectorFile.remove();
        return;
    }
    const std::optional<QString> text = tmctext::decodeUtf8(bytes);
    if (!text)
        return;
    const std::optional<tmctext::TileBox> box = tmctext::parseBox(*text);
    // A box that cannot be drawn would put every road at infinity.
    if (!box || !tmctext::isDrawableBox(*box))
        return;
    const double w = box->west, n = box->north, e = box->east, s = box->south;
    const platform::GeoCoordinate center{s + (n - s) / 2.0, w + (e - w) / 2.0};
    const platform::GeoCoordinate southWest{s, w};
    const platform::GeoCoordinate northEast{n, e};
    if (!isDrawableLength(key, *text, southWest, northEast)) {
        vectorFile.remove();
        return;
    }

    QString shown;
    if (QFile::exists(colouredPath)) {
        shown = colouredPath;
    } else {
        const QString basePath = baseImagePath(key);
        if (!QFile::exists(basePath))
            trasformToPngWithData(bytes, basePath, QSizeF(kTileSize, kTileSize), southWest, northEast);
        const std::optional<QString> path =
            tartgetImageWithPath(basePath, statusFilePath(), vectorFilePath(key), southWest, northEast);
        if (!path) {
            platform::Log::write(QStringLiteral("no vectordata !"));
            return;
        }
        shown = *path;
    }

    published_.insert(key);
    const auto overlay = QRVTmcImageOverlay::initCoordinateWithmin(southWest, northEast, center, shown);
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
