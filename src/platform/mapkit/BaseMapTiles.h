#pragma once

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace platform {

class BackgroundFetch;

// One square of the base map in the common web-map scheme: 2^z by 2^z tiles
// of 256 pixels cover the world at level z, x eastward from longitude -180,
// y southward from the Mercator projection's northern edge.
struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileKey &) const = default;
    quint64 packed() const { return (quint64(z) << 58) | (quint64(x) << 29) | quint64(y); }
};

// The base map's raster tiles from a slippy-map tile server, kept in memory
// and on disk under the documents folder. Nothing blocks: disk reads and
// decoding run on a worker, downloads on the fetch thread, and tileLoaded() says
// when a tile has come in. Whatever a server sends, the tiles stay within
// bounds: a reply is read as it comes (BoundedReply, on the fetch thread) and
// given up past kMaxTileBytes, after gzip is undone, or its deadline, an image larger than kMaxTileSide pixels a side (by its header) is
// never decoded, and the memory cache is bounded by bytes. Main thread only.
class BaseMapTiles : public QObject {
    Q_OBJECT
public:
    static constexpr int kTileSize = 256;
    // The run setting naming the server: a URL template with {z}, {x} and {y}.
    static constexpr const char *kServerSetting = "KELVORA_MAP_TILE_URL";
    // Tiles on disk older than this are downloaded again (and shown meanwhile).
    static constexpr int kMaxAgeDays = 7;
    // A reply larger than this is no tile.
    static constexpr qint64 kMaxTileBytes = 2 * 1024 * 1024;
    // The largest tile image taken, a side: high-density tiles are 512.
    static constexpr int kMaxTileSide = 512;
    // What the memory cache holds at most: 192 tiles of 256 pixels.
    static constexpr qint64 kMemoryCacheBytes = qint64(192) * kTileSize * kTileSize * 4;
    // The longest a download may take, however steadily bytes come.
    static constexpr int kDownloadDeadlineMs = 30000;

    // The tiles of the server the run setting names, shared by every map view
    // of the process while the setting and the documents folder stay the same.
    // None when the setting is unset or no usable http(s) template.
    static std::shared_ptr<BaseMapTiles> configured();
    // Whether a template names an http or https URL with all of {z}, {x}, {y}.
    static bool isUsableTemplate(const QString &urlTemplate);

    BaseMapTiles(const QString &urlTemplate, const QString &cacheFolder, QObject *parent = nullptr);
    ~BaseMapTiles() override;

    QString urlTemplate() const { return template_; }
    QUrl urlFor(const TileKey &key) const;
    QString cachePath(const TileKey &key) const;
    // The disk cache of a server under a documents folder: one folder per
    // template, so that tiles of two servers never mix.
    static QString cacheFolderFor(const QString &urlTemplate, const QString &documents);

    // The tile if it is in memory, else a null image; asks for nothing.
    QImage cachedTile(const TileKey &key) const;
    // The tiles a view needs now, nearest its centre first: whatever of them
    // is missing is read from disk or downloaded in this order, before
    // anything asked earlier. A tile that failed (a bad reply, or none by its
    // deadline) is asked again only after kRetrySeconds.
    void request(const QList<TileKey> &keys);
    static constexpr int kRetrySeconds = 30;

    // Nothing waiting, being read, downloaded or decoded.
    bool isIdle() const
    {
        return queue_.isEmpty() && diskReads_.isEmpty() && downloads_.isEmpty();
    }
    int downloadsInFlight() const { return int(downloads_.size()); }
    int downloadsStarted() const { return downloadsStarted_; }
    // Images refused by their header (too large a side, or no size given).
    int imagesRefused() const { return refused_; }
    // The most pixels any image decoded here had.
    qint64 largestDecodedPixels() const { return largestDecoded_; }
    qint64 memoryCacheBytes() const { return memory_.totalCost(); }

    // The bounds, for tests that cannot wait a minute or send megabytes.
    void setMemoryCacheLimit(qint64 bytes) { memory_.setMaxCost(bytes); }
    void setDownloadDeadline(int milliseconds) { deadlineMs_ = milliseconds; }
    void setRetryDelay(int milliseconds) { retryMs_ = milliseconds; }

    // The image in a tile's bytes, decoded only when its header says it is no
    // larger than kMaxTileSide a side; a null image otherwise. Any thread.
    static QImage decodeTile(const QByteArray &bytes, bool *refused = nullptr);

signals:
    void tileLoaded(const platform::TileKey &key);

private:
    void pump();
    void startDisk(const TileKey &key);
    void startDownload(const TileKey &key);
    void diskDone(const TileKey &key, const QImage &image, bool stale);
    void downloadDone(const TileKey &key, const QImage &image, bool refused);
    void keep(const TileKey &key, const QImage &image);
    void failed(const TileKey &key);
    bool recentlyFailed(const TileKey &key) const;
    // Runs a job on a worker; its result comes back on the main thread while
    // this object lives.
    void onWorker(std::function<std::function<void(BaseMapTiles *)>()> job);
    void count(const QImage &decodedImage, bool refused);

    QString template_;
    QString cacheFolder_;
    QCache<quint64, QImage> memory_;
    QList<TileKey> queue_;
    QSet<quint64> queued_;
    QSet<quint64> diskReads_;
    // Downloads under way, read and decoded off the main thread (BackgroundFetch).
    QHash<quint64, std::shared_ptr<BackgroundFetch>> downloads_;
    QHash<quint64, QDateTime> failed_;
    int downloadsStarted_ = 0;
    int deadlineMs_ = kDownloadDeadlineMs;
    int retryMs_ = kRetrySeconds * 1000;
    int refused_ = 0;
    qint64 largestDecoded_ = 0;
    // Reads still running on a worker must not call back into a gone object.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace platform

Q_DECLARE_METATYPE(platform::TileKey)
