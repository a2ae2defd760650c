#include "map/traffic/TmcTileWork.h"

#include "map/traffic/TmcText.h"
#include "platform/foundation/Log.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace tmcwork {

QThreadPool &pool()
{
    static QThreadPool instance;
    [[maybe_unused]] static const bool ready = [] {
        instance.setObjectName(QStringLiteral("traffic tiles"));
        instance.setMaxThreadCount(1);
        // The program's end waits for the work in hand (one tile, or one text
        // being refused) while everything it uses is still there.
        qAddPostRoutine([] { instance.waitForDone(); });
        return true;
    }();
    return instance;
}

// ---- the cache's epoch

quint64 CacheGuard::epoch() const
{
    std::lock_guard guard(lock_);
    return epoch_;
}

void CacheGuard::advance()
{
    std::lock_guard guard(lock_);
    ++epoch_;
}

void CacheGuard::dropLevels()
{
    std::lock_guard guard(lock_);
    ++epoch_;
    levels_.reset();
}

bool CacheGuard::hasLevels() const
{
    std::lock_guard guard(lock_);
    return levels_ != nullptr;
}

std::shared_ptr<const tmcdraw::Levels> CacheGuard::levels(quint64 epoch, const QString &statusPath)
{
    {
        std::lock_guard guard(lock_);
        if (levels_)
            return levels_;
    }
    QFile file(statusPath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    const std::optional<QString> text = tmctext::decodeUtf8(file.readAll());
    auto read = std::make_shared<const tmcdraw::Levels>(text ? tmctext::parseStatus(*text) : tmcdraw::Levels());
    std::lock_guard guard(lock_);
    if (epoch == epoch_ && !levels_)
        levels_ = read;
    return read;
}

bool CacheGuard::write(quint64 epoch, const QString &path, const QByteArray &bytes)
{
    if (this->epoch() != epoch)
        return false;
    // Written and synced beside the file, then put in its place under the
    // lock: the main thread, which takes the lock to move the epoch on, never
    // waits for the disk.
    QTemporaryFile pending(path + QStringLiteral(".XXXXXX"));
    if (!pending.open() || pending.write(bytes) != bytes.size() || !pending.flush() || ::fsync(pending.handle()) != 0)
        return false;
    std::lock_guard guard(lock_);
    if (epoch != epoch_ || ::rename(QFile::encodeName(pending.fileName()).constData(), QFile::encodeName(path).constData()))
        return false;
    pending.setAutoRemove(false);
    return true;
}

void CacheGuard::remove(quint64 epoch, const QString &path)
{
    std::lock_guard guard(lock_);
    if (epoch == epoch_)
        QFile::remove(path);
}

// ---- a tile

namespace {

// What the text holds more of than a tile is read with ("points", "records"),
// none when it is within; the log says why.
const char *excess(const QString &key, const tmctext::TileTally &counted)
{
    const struct {
        qsizetype count;
        qsizetype cap;
        const char *what;
    } bounds[] = {
        {counted.points, tmctext::kMaxTilePoints, "points"},
        {counted.records, tmctext::kMaxTileRecords, "records"},
    };
    for (const auto &b : bounds)
        if (b.count > b.cap) {
            platform::Log::write(QStringLiteral("The road tile %1 holds %2 %3, more than the %4 a tile is drawn "
                                                "with: it is not drawn")
                                     .arg(key)
                                     .arg(b.count)
                                     .arg(QLatin1StringView(b.what))
                                     .arg(b.cap));
            return b.what;
        }
    return nullptr;
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The green base tile: the one on disk, or drawn anew (and kept) when it is
// missing or does not decode (a torn write, a damaged disk).
std::optional<QImage> baseTile(const TileWork &work, const tmctext::Tile &tile, const platform::GeoCoordinate &sw,
                               const platform::GeoCoordinate &ne, CacheGuard &guard, TileResult &result)
{
    QImage base;
    if (QFile::exists(work.basePath) && base.load(work.basePath, "PNG"))
        return base;
    std::vector<uchar> buffer;
    std::optional<QImage> surface = tmcdraw::createSurface(buffer, tmcdraw::kTileSize, tmcdraw::kTileSize);
    if (!surface)
        return std::nullopt;
    result.refusedPoints += tmcdraw::drawRoads(*surface, tile.roads, sw, ne, work.zoomLevel, nullptr).refusedPoints;
    const std::optional<QByteArray> png = tmcdraw::encodePng(*surface);
    if (!png || !guard.write(work.epoch, work.basePath, *png))
        return std::nullopt;
    return surface->copy();
}

} // namespace

TileResult drawTile(const TileWork &work, CacheGuard &guard)
{
    TileResult result{work.ticket, work.epoch, work.key, {}, {}, {}, {}, 0};
    // The service has moved on: nothing of this counts any more.
    if (guard.epoch() != work.epoch)
        return result;
    const std::optional<QByteArray> bytes = work.fromReply ? std::optional(work.reply) : readFile(work.vectorPath);
    if (!bytes || bytes->isEmpty()) {
        if (work.fromReply)
            result.refusal = QStringLiteral("The road tile cannot be read.");
        return result;
    }
    // The count first: it reads no number and copies nothing.
    if (const char *what = excess(work.key, tmctext::tally(*bytes))) {
        if (work.fromReply)
            result.refusal = QStringLiteral("The road tile holds too many %1.").arg(QLatin1StringView(what));
        else
            // Kept by an earlier version: fetched again at the next step, and
            // refused there unless the server has thinned it.
            guard.remove(work.epoch, work.vectorPath);
        return result;
    }
    const std::optional<QString> text = tmctext::decodeUtf8(*bytes);
    const std::optional<tmctext::Tile> tile = text ? tmctext::parseTile(*text) : std::nullopt;
    // A box that cannot be drawn would put every road at infinity.
    if (!tile || !tmctext::isDrawableBox(tile->box)) {
        if (work.fromReply)
            result.refusal = QStringLiteral("The road tile cannot be read.");
        return result;
    }
    const tmctext::TileBox &box = tile->box;
    result.southWest = {box.south, box.west};
    result.northEast = {box.north, box.east};
    const double length = tmcdraw::drawnLength(tile->roads, result.southWest, result.northEast);
    if (length > tmcdraw::kMaxDrawnLength) {
        platform::Log::write(QStringLiteral("The road tile %1 has roads %2 pixels long, more than the %3 a tile is "
                                            "drawn with: it is not drawn")
                                 .arg(work.key)
                                 .arg(qint64(length))
                                 .arg(qint64(tmcdraw::kMaxDrawnLength)));
        if (!work.fromReply)
            guard.remove(work.epoch, work.vectorPath);
        return result;
    }
    if (work.fromReply && !guard.write(work.epoch, work.vectorPath, *bytes))
        return result;
    if (!work.draw)
        return result;

    if (QFile::exists(work.colouredPath)) {
        result.shownPath = work.colouredPath;
        return result;
    }
    const std::optional<QImage> base = baseTile(work, *tile, result.southWest, result.northEast, guard, result);
    if (!base) {
        platform::Log::write(QStringLiteral("no vectordata !"));
        return result;
    }
    result.shownPath = work.basePath;
    const std::shared_ptr<const tmcdraw::Levels> levels = guard.levels(work.epoch, work.statusPath);
    if (!levels || levels->isEmpty())
        return result;
    std::vector<uchar> buffer;
    std::optional<QImage> surface = tmcdraw::createSurface(buffer, base->width(), base->height());
    if (!surface)
        return result;
    {
        QPainter painter(&*surface);
        painter.drawImage(QRect(0, 0, base->width(), base->height()), *base);
    }
    const tmcdraw::Strokes strokes =
        tmcdraw::drawRoads(*surface, tile->roads, result.southWest, result.northEast, work.zoomLevel, levels.get());
    result.refusedPoints += strokes.refusedPoints;
    if (!strokes.coloured)
        return result;
    const std::optional<QByteArray> png = tmcdraw::encodePng(*surface);
    if (png && guard.write(work.epoch, work.colouredPath, *png))
        result.shownPath = work.colouredPath;
    return result;
}

StatusResult keepStatus(quint64 ticket, quint64 epoch, const QByteArray &reply, const QString &path,
                        CacheGuard &guard)
{
    StatusResult result{ticket, epoch, false};
    if (guard.epoch() != epoch)
        return result;
    result.usable = tmctext::isUsableStatus(reply);
    if (result.usable)
        guard.write(epoch, path, reply);
    return result;
}

} // namespace tmcwork
