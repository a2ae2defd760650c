#include "platform/mapkit/BaseMapTiles.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/uikit/ImageLoader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>

namespace platform {

namespace {

constexpr int kMaxDownloads = 4;
constexpr int kMaxDiskReads = 2;
// Tiles asked for long ago and still waiting are dropped past this many.
constexpr int kMaxQueued = 96;
constexpr int kTransferTimeoutMs = 15000;
// What Qt holds of a reply before it stops reading it. A body is left there
// until the reply is finished, so this bounds what a reply may cost. Qt's
// HTTP thread hands the body on in the pieces it read from the socket and may
// stop a piece short of this size, so it is a whole tile and a margin of
// several pieces: a body past the limit always shows as such, and is given up
// without being copied. (Taking the body as it comes instead copied up to a
// tile per reply on the main thread, some 10 ms each here.)
constexpr qint64 kReadBufferBytes = BaseMapTiles::kMaxTileBytes + 8 * 1024 * 1024;
constexpr int kQuietTakeMs = 500;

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
    static std::weak_ptr<BaseMapTiles> shared;
    static QString sharedFor;
    const QString urlTemplate = qEnvironmentVariable(kServerSetting).trimmed();
    if (urlTemplate.isEmpty())
        return nullptr;
    if (!isUsableTemplate(urlTemplate)) {
        static QString told;
        if (told != urlTemplate) {
            told = urlTemplate;
            Log::write(QStringLiteral("%1 is no http(s) URL with {z}, {x} and {y}; the map draws no tiles")
                           .arg(QString::fromLatin1(kServerSetting)));
        }
        return nullptr;
    }
    const QString folder = cacheFolderFor(urlTemplate, documentsDirectory());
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
    const QByteArray id = QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(documents).filePath(QStringLiteral("MapTiles/") + QString::fromLatin1(id));
}

BaseMapTiles::BaseMapTiles(const QString &urlTemplate, const QString &cacheFolder, QObject *parent)
    : QObject(parent), template_(urlTemplate), cacheFolder_(cacheFolder), memory_(kMemoryCacheBytes),
      network_(new QNetworkAccessManager(this))
{
    qRegisterMetaType<TileKey>();
    network_->setTransferTimeout(kTransferTimeoutMs);
}

BaseMapTiles::~BaseMapTiles()
{
    for (const Download &download : std::as_const(downloads_)) {
        QNetworkReply *reply = download.reply;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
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
        if (memory_.contains(id) || diskReads_.contains(id) || downloads_.contains(id) || decodes_.contains(id)
            || recentlyFailed(key))
            continue;
        if (queued_.contains(id))
            queue_.removeIf([&](const TileKey &k) { return k == key; });
        fresh.append(key);
        queued_.insert(id);
    }
    queue_ = fresh + queue_;
    while (queue_.size() > kMaxQueued)
        queued_.remove(queue_.takeLast().packed());
    pump();
}

bool BaseMapTiles::recentlyFailed(const TileKey &key) const
{
    const auto it = failed_.constFind(key.packed());
    return it != failed_.constEnd() && it->msecsTo(QDateTime::currentDateTimeUtc()) < retryMs_;
}

void BaseMapTiles::pump()
{
    while (!queue_.isEmpty()) {
        const TileKey key = queue_.first();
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
    const std::weak_ptr<int> alive = alive_;
    QThreadPool::globalInstance()->start([this, alive, job = std::move(job)] {
        auto then = job();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, then = std::move(then)] {
                if (alive.lock())
                    then(this);
            },
            Qt::QueuedConnection);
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
        if (file.size() <= kMaxTileBytes && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        bool refused = false;
        const QImage image = decodeTile(bytes, &refused);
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
    if (downloads_.contains(id))
        return;
    QNetworkRequest request(urlFor(key));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kelvora/1.0 (desktop map view)"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network_->get(request);
    // A reply with no length, or a false one, is given up as soon as it
    // outgrows a tile.
    reply->setReadBufferSize(kReadBufferBytes);
    downloads_.insert(id, Download{reply, {}, false});
    ++downloadsStarted_;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxTileBytes)
            giveUp(id, reply);
    });
    // The body is left in Qt's buffer until the reply is finished: Qt holds no
    // more than the read buffer size, and a body past the limit is given up
    // without one byte of it copied on the main thread.
    // Qt may also stop short of the limit, after a piece too large for the
    // margin: what it holds is taken once the reply has been quiet for a
    // moment, and Qt reads on.
    auto *quiet = new QTimer(reply);
    quiet->setSingleShot(true);
    quiet->setInterval(kQuietTakeMs);
    connect(reply, &QNetworkReply::readyRead, this, [this, id, reply, quiet] {
        const auto it = downloads_.find(id);
        if (it == downloads_.end() || it->reply != reply || it->givenUp)
            return;
        if (it->body.size() + reply->bytesAvailable() > kMaxTileBytes)
            giveUp(id, reply);
        else
            quiet->start();
    });
    connect(quiet, &QTimer::timeout, this, [this, id, reply] {
        const auto it = downloads_.find(id);
        if (it != downloads_.end() && it->reply == reply && !it->givenUp)
            it->body += reply->readAll();
    });
    // The transfer time-out starts over with every byte; a server sending one
    // now and then would hold the slot for ever. The slot is freed at the
    // deadline and the tile asked again after the retry delay.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, id, reply] { giveUp(id, reply); });
    deadline->start(deadlineMs_);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] { downloadDone(reply, key); });
}

void BaseMapTiles::giveUp(quint64 id, QNetworkReply *reply)
{
    const auto it = downloads_.find(id);
    if (it == downloads_.end() || it->reply != reply || it->givenUp)
        return;
    it->givenUp = true;
    reply->abort();  // finishes the reply, and so downloadDone, at once
}

void BaseMapTiles::downloadDone(QNetworkReply *reply, const TileKey &key)
{
    reply->deleteLater();
    Download download = downloads_.take(key.packed());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!download.givenUp && reply->error() == QNetworkReply::NoError && status == 200)
        download.body += reply->readAll();
    if (download.givenUp || reply->error() != QNetworkReply::NoError || status != 200
        || download.body.size() > kMaxTileBytes || download.body.isEmpty()) {
        failed(key);
        // A reply given up is finishing inside its abort(): the next download
        // starts once that is over.
        if (download.givenUp)
            QMetaObject::invokeMethod(this, &BaseMapTiles::pump, Qt::QueuedConnection);
        else
            pump();
        return;
    }
    // Decoding and writing the file go to a worker: the main loop never waits
    // on either.
    decodes_.insert(key.packed());
    const QString path = cachePath(key);
    onWorker([key, path, bytes = std::move(download.body)]() -> std::function<void(BaseMapTiles *)> {
        bool refused = false;
        const QImage image = decodeTile(bytes, &refused);
        bool kept = true;
        if (!image.isNull()) {
            QDir().mkpath(QFileInfo(path).path());
            QSaveFile file(path);
            kept = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
        }
        return [key, image, refused, kept, path](BaseMapTiles *self) {
            if (!kept)
                Log::write(QStringLiteral("Could not keep the map tile %1").arg(path));
            self->count(image, refused);
            self->decoded(key, image);
        };
    });
    pump();
}

void BaseMapTiles::decoded(const TileKey &key, const QImage &image)
{
    decodes_.remove(key.packed());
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
    memory_.insert(key.packed(), new QImage(image), image.sizeInBytes());
    emit tileLoaded(key);
}

} // namespace platform
