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
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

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
// and on disk under the documents folder. Nothing blocks: disk reads run on a
// worker, downloads on the main loop, and tileLoaded() says when a tile has
// come in. Main thread only.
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
    // anything asked earlier. A tile that failed is asked again only after
    // kRetrySeconds.
    void request(const QList<TileKey> &keys);
    static constexpr int kRetrySeconds = 30;

    // Nothing waiting, being read or being downloaded.
    bool isIdle() const { return queue_.isEmpty() && diskReads_.isEmpty() && downloads_.isEmpty(); }
    int downloadsInFlight() const { return int(downloads_.size()); }
    int downloadsStarted() const { return downloadsStarted_; }

signals:
    void tileLoaded(const platform::TileKey &key);

private:
    void pump();
    void startDisk(const TileKey &key);
    void startDownload(const TileKey &key);
    void diskDone(const TileKey &key, const QImage &image, bool stale);
    void downloadDone(QNetworkReply *reply, const TileKey &key);
    void keep(const TileKey &key, const QImage &image);
    bool recentlyFailed(const TileKey &key) const;

    QString template_;
    QString cacheFolder_;
    QCache<quint64, QImage> memory_;
    QList<TileKey> queue_;
    QSet<quint64> queued_;
    QSet<quint64> diskReads_;
    QHash<quint64, QNetworkReply *> downloads_;
    QHash<quint64, QDateTime> failed_;
    QNetworkAccessManager *network_ = nullptr;
    int downloadsStarted_ = 0;
    // Reads still running on a worker must not call back into a gone object.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace platform

Q_DECLARE_METATYPE(platform::TileKey)
