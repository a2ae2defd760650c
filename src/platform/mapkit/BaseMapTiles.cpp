#include "platform/mapkit/BaseMapTiles.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QThreadPool>

namespace platform {

namespace {

constexpr int kMemoryTiles = 192;
constexpr int kMaxDownloads = 4;
constexpr int kMaxDiskReads = 2;
// Tiles asked for long ago and still waiting are dropped past this many.
constexpr int kMaxQueued = 96;
constexpr int kTransferTimeoutMs = 15000;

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
    : QObject(parent), template_(urlTemplate), cacheFolder_(cacheFolder), memory_(kMemoryTiles),
      network_(new QNetworkAccessManager(this))
{
    qRegisterMetaType<TileKey>();
    network_->setTransferTimeout(kTransferTimeoutMs);
}

BaseMapTiles::~BaseMapTiles()
{
    for (QNetworkReply *reply : std::as_const(downloads_)) {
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
        if (memory_.contains(id) || diskReads_.contains(id) || downloads_.contains(id) || recentlyFailed(key))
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
    return it != failed_.constEnd() && it->secsTo(QDateTime::currentDateTimeUtc()) < kRetrySeconds;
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

void BaseMapTiles::startDisk(const TileKey &key)
{
    diskReads_.insert(key.packed());
    const QString path = cachePath(key);
    const std::weak_ptr<int> alive = alive_;
    QThreadPool::globalInstance()->start([this, alive, key, path] {
        QImage image(path);
        const QFileInfo info(path);
        const bool stale = info.lastModified().daysTo(QDateTime::currentDateTime()) >= kMaxAgeDays;
        image = drawable(std::move(image));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, key, image, stale] {
                if (alive.lock())
                    diskDone(key, image, stale);
            },
            Qt::QueuedConnection);
    });
}

void BaseMapTiles::diskDone(const TileKey &key, const QImage &image, bool stale)
{
    diskReads_.remove(key.packed());
    if (image.isNull()) {
        // A damaged file: fetch the tile anew.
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
    downloads_.insert(id, reply);
    ++downloadsStarted_;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kMaxTileBytes || total > kMaxTileBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] { downloadDone(reply, key); });
}

void BaseMapTiles::downloadDone(QNetworkReply *reply, const TileKey &key)
{
    reply->deleteLater();
    downloads_.remove(key.packed());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    QByteArray bytes;
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        bytes = reply->readAll();
        if (bytes.size() <= kMaxTileBytes)
            image = drawable(QImage::fromData(bytes));
    }
    if (image.isNull()) {
        failed_.insert(key.packed(), QDateTime::currentDateTimeUtc());
        pump();
        return;
    }
    failed_.remove(key.packed());
    const QString path = cachePath(key);
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Log::write(QStringLiteral("Could not keep the map tile %1").arg(path));
    keep(key, image);
    pump();
}

void BaseMapTiles::keep(const TileKey &key, const QImage &image)
{
    memory_.insert(key.packed(), new QImage(image));
    emit tileLoaded(key);
}

} // namespace platform
