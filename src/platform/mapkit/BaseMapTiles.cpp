/*
 * Fetches the base map's tiles for map views. configured() builds one instance per cache folder
 * from the run setting, and request() puts wanted tiles at the head of a queue. pump() drains the
 * queue into at most two disk reads and four downloads, choosing a disk read when the tile's cache
 * file exists. Both kinds finish on the main thread in diskDone() or downloadDone(), which keep
 * the image in the byte-bounded memory cache, emit tileLoaded() and pump again. A failed download
 * is timed, so request() skips the tile until the retry delay has passed.
 */
#include "platform/mapkit/BaseMapTiles.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/net/BackgroundFetch.h"
#include "platform/uikit/ImageLoader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>

namespace platform {

namespace {

// pump() starts work only while fewer than these of its kind are under way.
constexpr int kMaxDownloads = 4;
constexpr int kMaxDiskReads = 2;
// Tiles asked for long ago and still waiting are dropped past this many.
constexpr int kMaxQueued = 96;
constexpr int kTransferTimeoutMs = 15000;

// Converts to ARGB32 premultiplied when the image has alpha, else to RGB32; a null image, or one
// already in either format, passes unchanged.
QImage drawable(QImage image)
{
    // The format the raster engine draws fastest.
    if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied
        && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    return image;
}

} // namespace

std::shared_ptr<BaseMapTiles> BaseMapTiles::configured()
{
    // The weak pointer lets the instance go once every holder has released it; sharedFor records
    // the cache folder it serves.
    static std::weak_ptr<BaseMapTiles> shared;
    static QString sharedFor;
    const QString urlTemplate = qEnvironmentVariable(kServerSetting).trimmed();
    if (urlTemplate.isEmpty())
        return nullptr;
    if (!isUsableTemplate(urlTemplate)) {
        // The last template warned about, so a bad setting is logged once, and again only when it
        // changes.
        static QString told;
        if (told != urlTemplate) {
            told = urlTemplate;
            Log::write(QStringLiteral("%1 is no http(s) URL with {z}, {x} and {y}; the map draws no tiles")
                           .arg(QString::fromLatin1(kServerSetting)));
        }
        return nullptr;
    }
    const QString folder = cacheFolderFor(urlTemplate, documentsDirectory());
    // Reused only for the same folder, that is the same template under the same documents folder;
    // a changed setting builds a new instance.
    if (auto tiles = shared.lock(); tiles && sharedFor == folder)
        return tiles;
    auto tiles = std::make_shared<BaseMapTiles>(urlTemplate, folder);
    shared = tiles;
    sharedFor = folder;
    return tiles;
}

bool BaseMapTiles::isUsableTemplate(const QString &urlTemplate)
{
    if (!urlTemplate.contains(QLatin1String("{z}")) || !urlTemplate.contains(QLatin1String("{x}"))
        || !urlTemplate.contains(QLatin1String("{y}")))
        return false;
    // Placeholders become 0 so QUrl's strict parse checks the rest, e.g. a template ending
    // {z}/{x}/{y}.png is probed as 0/0/0.png.
    QString probe = urlTemplate;
    probe.replace(QLatin1String("{z}"), QLatin1String("0"))
        .replace(QLatin1String("{x}"), QLatin1String("0"))
        .replace(QLatin1String("{y}"), QLatin1String("0"));
    const QUrl url(probe, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QString BaseMapTiles::cacheFolderFor(const QString &urlTemplate, const QString &documents)
{
    // The first 16 hex digits of the template's SHA-1 name the folder, so each template always
    // maps to the same folder under MapTiles.
    const QByteArray id = QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(documents).filePath(QStringLiteral("MapTiles/") + QString::fromLatin1(id));
}

BaseMapTiles::BaseMapTiles(const QString &urlTemplate, const QString &cacheFolder, QObject *parent)
    : QObject(parent), template_(urlTemplate), cacheFolder_(cacheFolder), memory_(kMemoryCacheBytes)
{
    qRegisterMetaType<TileKey>();
}

BaseMapTiles::~BaseMapTiles()
{
    for (const std::shared_ptr<BackgroundFetch> &download : std::as_const(downloads_))
        download->cancel();
}

QUrl BaseMapTiles::urlFor(const TileKey &key) const
{
    QString url = template_;
    url.replace(QLatin1String("{z}"), QString::number(key.z))
        .replace(QLatin1String("{x}"), QString::number(key.x))
        .replace(QLatin1String("{y}"), QString::number(key.y));
    return QUrl(url);
}

QString BaseMapTiles::cachePath(const TileKey &key) const
{
    // One file per tile under z and x, e.g. z=3, x=4, y=2 gives 3/4/2.tile in the folder.
    return QStringLiteral("%1/%2/%3/%4.tile").arg(cacheFolder_).arg(key.z).arg(key.x).arg(key.y);
}

QImage BaseMapTiles::cachedTile(const TileKey &key) const
{
    const QImage *image = memory_.object(key.packed());
    return image ? *image : QImage();
}

void BaseMapTiles::request(const QList<TileKey> &keys)
{
    QList<TileKey> fresh;
    for (const TileKey &key : keys) {
        const quint64 id = key.packed();
        // Tiles in memory, being read, downloading or within their retry delay are skipped; a tile
        // already queued is moved up with the fresh ones instead of queued twice.
        if (memory_.contains(id) || diskReads_.contains(id) || downloads_.contains(id) || recentlyFailed(key))
            continue;
        if (queued_.contains(id))
            queue_.removeIf([&](const TileKey &k) { return k == key; });
        fresh.append(key);
        queued_.insert(id);
    }
    // Fresh tiles go ahead of older ones in the caller's order; the oldest past kMaxQueued fall
    // off the tail, e.g. 90 waiting plus 10 fresh drops the last 4.
    queue_ = fresh + queue_;
    while (queue_.size() > kMaxQueued)
        queued_.remove(queue_.takeLast().packed());
    pump();
}

bool BaseMapTiles::recentlyFailed(const TileKey &key) const
{
    const auto it = failed_.constFind(key.packed());
    // A failure counts only while younger than retryMs_; its entry is replaced by a later failure
    // or removed by a success.
    return it != failed_.constEnd() && it->msecsTo(QDateTime::currentDateTimeUtc()) < retryMs_;
}

void BaseMapTiles::pump()
{
    while (!queue_.isEmpty()) {
        const TileKey key = queue_.first();
        // The loop stops at the first tile whose kind of work is at its limit, so later tiles of
        // the other kind never overtake it.
        const bool onDisk = QFileInfo::exists(cachePath(key));
        if (onDisk ? diskReads_.size() >= kMaxDiskReads : downloads_.size() >= kMaxDownloads)
            return;
        queue_.removeFirst();
        queued_.remove(key.packed());
        if (onDisk)
            startDisk(key);
        else
            startDownload(key);
    }
}

QImage BaseMapTiles::decodeTile(const QByteArray &bytes, bool *refused)
{
    return drawable(ImageLoader::decodeImage(bytes, kMaxTileSide, refused));
}

void BaseMapTiles::onWorker(std::function<std::function<void(BaseMapTiles *)>()> job)
{
    // Only a weak pointer crosses threads: a result arriving after the object has gone is dropped
    // without touching this.
    const std::weak_ptr<int> alive = alive_;
    dispatchToPool([this, alive, job = std::move(job)] {
        auto then = job();
        dispatchToMain([this, alive, then = std::move(then)] {
            if (alive.lock())
                then(this);
        });
    });
}

void BaseMapTiles::count(const QImage &decodedImage, bool refused)
{
    if (refused)
        ++refused_;
    largestDecoded_ = std::max(largestDecoded_, qint64(decodedImage.width()) * decodedImage.height());
}

void BaseMapTiles::startDisk(const TileKey &key)
{
    diskReads_.insert(key.packed());
    const QString path = cachePath(key);
    onWorker([key, path]() -> std::function<void(BaseMapTiles *)> {
        QFile file(path);
        QByteArray bytes;
        // A file over kMaxTileBytes, or one that cannot be opened, leaves bytes empty.
        if (file.size() <= kMaxTileBytes && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        bool refused = false;
        const QImage image = decodeTile(bytes, &refused);
        // Judged by the file's modification time, which a download resets by rewriting the file.
        const bool stale = QFileInfo(path).lastModified().daysTo(QDateTime::currentDateTime()) >= kMaxAgeDays;
        return [key, image, stale, refused](BaseMapTiles *self) {
            self->count(image, refused);
            self->diskDone(key, image, stale);
        };
    });
}

void BaseMapTiles::diskDone(const TileKey &key, const QImage &image, bool stale)
{
    diskReads_.remove(key.packed());
    if (image.isNull()) {
        // A damaged file (or no tile at all): fetch the tile anew.
        QFile::remove(cachePath(key));
        startDownload(key);
    } else {
        keep(key, image);
        if (stale)
            startDownload(key);
    }
    pump();
}

void BaseMapTiles::startDownload(const TileKey &key)
{
    const quint64 id = key.packed();
    // diskDone() calls this directly, outside pump()'s limit, so this guard keeps one download per
    // tile.
    if (downloads_.contains(id))
        return;
    QNetworkRequest request(urlFor(key));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kelvora/1.0 (desktop map view)"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    boundRequest(request);
    ++downloadsStarted_;
    const QString path = cachePath(key);
    // Read on the fetch thread and held there to a tile's size and its
    // deadline (the transfer time-out starts over with every byte, so a
    // server sending one now and then would hold the slot for ever), then
    // decoded and written to the disk cache on a worker: the main thread only
    // takes the tile.
    downloads_.insert(
        id, BackgroundFetch::start(
                request, {kMaxTileBytes, deadlineMs_}, this,
                [this, key, path](HttpResponse response) -> BackgroundFetch::Install {
                    // A transport error, any status but 200 or an empty body counts as a failed
                    // tile.
                    if (response.error || response.statusCode != 200 || response.body.isEmpty())
                        return [this, key] { downloadDone(key, QImage(), false); };
                    bool refused = false;
                    const QImage image = decodeTile(response.body, &refused);
                    bool kept = true;
                    // Only bytes that decode are written, through QSaveFile so a partial write
                    // never replaces a good file; the raw bytes are kept, not the converted image.
                    if (!image.isNull()) {
                        QDir().mkpath(QFileInfo(path).path());
                        QSaveFile file(path);
                        kept = file.open(QIODevice::WriteOnly) && file.write(response.body) == response.body.size()
                            && file.commit();
                    }
                    // A failed write is only logged; the tile is still kept in memory.
                    return [this, key, image, refused, kept, path] {
                        if (!kept)
                            Log::write(QStringLiteral("Could not keep the map tile %1").arg(path));
                        downloadDone(key, image, refused);
                    };
                }));
}

void BaseMapTiles::downloadDone(const TileKey &key, const QImage &image, bool refused)
{
    downloads_.remove(key.packed());
    count(image, refused);
    // A null image, from a bad reply or a refused header, starts the retry delay; a good one
    // clears any earlier failure.
    if (image.isNull())
        failed(key);
    else {
        failed_.remove(key.packed());
        keep(key, image);
    }
    pump();
}

void BaseMapTiles::failed(const TileKey &key)
{
    failed_.insert(key.packed(), QDateTime::currentDateTimeUtc());
}

void BaseMapTiles::keep(const TileKey &key, const QImage &image)
{
    // The cost is the image's byte size, so the default limit holds about 192 tiles of 256 pixels;
    // QCache evicts the least recently used to make room.
    memory_.insert(key.packed(), new QImage(image), image.sizeInBytes());
    emit tileLoaded(key);
}

} // namespace platform
