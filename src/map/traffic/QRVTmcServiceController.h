#pragma once

#include "map/traffic/QRVTmcServiceControllerDelegate.h"
#include "map/traffic/TmcClock.h"
#include "map/traffic/TmcTileDrawing.h"
#include "map/traffic/TmcTileWork.h"
#include "platform/foundation/Error.h"
#include "platform/mapkit/MapTypes.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QRVTmcImageOverlay;

namespace platform {
class MapView;
struct ReplyIntake;
}

// Keeps the visible part of the map covered with traffic tiles: fetches the
// city's traffic status and the road vector tiles of the visible grid cells,
// caches them under the documents folder ("QorvTmcImage"), renders each tile
// and hands it to the delegate as an overlay; takes tiles back as they leave
// the screen and colours everything anew every refresh interval.
//
// The service's steps run on the main thread: timers (through the clock),
// downloads (one at a time, the next once the last reply has been judged) and
// the map calls. What the server sent is judged, read, drawn, encoded and
// written on the traffic work thread (tmcwork), and the main thread only
// installs the outcome. Destroying the service stops it and drops the work's
// outcomes; the owner clears the delegate first if it wants no more calls.
class QRVTmcServiceController : public QObject {
    Q_OBJECT
public:
    // Settings that point the service at its traffic server.
    static inline const QString kHostSettingKey = QStringLiteral("TrafficServerHost");
    static inline const QString kStatusPortSettingKey = QStringLiteral("TrafficStatusPort");
    static inline const QString kTilePortSettingKey = QStringLiteral("TrafficTilePort");
    static inline const QString kDefaultHost = QStringLiteral("127.0.0.1");
    static constexpr int kDefaultStatusPort = 8091;
    static constexpr int kDefaultTilePort = 8097;
    static inline const QString kDefaultFolderName = QStringLiteral("QorvTmcImage");
    static constexpr double kDefaultFreshInterval = 300.0;

    static constexpr double kStepDelay = 1.0;
    static constexpr double kAfterStatusDelay = 0.2;
    // The first retry after a failed download; every further failure in a row
    // doubles it, up to the refresh interval.
    static constexpr double kRetryDelay = 10.0;
    static constexpr double kRequestTimeout = 20.0;
    // A reply larger than this is refused: no status or tile is anywhere near.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
    // What Qt takes of a reply in one turn of the main loop. A whole 4 MB
    // reply in one turn held the loop some 50 ms of its own CPU time here;
    // pieces of 256 KB, about 15 ms, and an endless reply is still refused at
    // the limit above within a second, holding a few megabytes.
    static constexpr qint64 kReadPieceBytes = 256 * 1024;
    static constexpr int kTileSize = tmcdraw::kTileSize;
    static constexpr double kMaxDrawnLength = tmcdraw::kMaxDrawnLength;

    // The service with the built-in defaults: host and ports from the
    // settings, folder "QorvTmcImage", a 300 s refresh.
    static std::unique_ptr<QRVTmcServiceController> initWithcityCode(int cityCode, bool shown,
                                                                     std::shared_ptr<TmcClock> clock = {});
    static std::unique_ptr<QRVTmcServiceController> initWithHttpIP(const QString &host, int tilePort,
                                                                   const QString &folderName, double interval,
                                                                   int cityCode, bool shown,
                                                                   std::shared_ptr<TmcClock> clock = {});
    QRVTmcServiceController(const QString &host, int tilePort, const QString &folderName, double interval,
                            int cityCode, bool shown, std::shared_ptr<TmcClock> clock = {});
    ~QRVTmcServiceController() override;

    QRVTmcServiceControllerDelegate *delegate() const { return delegate_; }
    void setDelegate(QRVTmcServiceControllerDelegate *delegate) { delegate_ = delegate; }

    // The map's region has changed / is about to change.
    void freshScreenCoordinateRangeWithmapView(platform::MapView *mapView);
    void mapViewWillChange(platform::MapView *mapView);
    bool setCityCode(int cityCode, platform::MapView *mapView, const platform::GeoCoordinate &center);

    void suspend();
    void resume();
    void showTmc(bool show);

    // Drops every cached vector text and base tile, so the road network is
    // fetched again.
    void synchronousRoadNetwork();
    // b at its own size with a drawn over it at (20, 20).
    static QImage addImage(const QImage &a, const QImage &b);

    // ---- tile rendering
    // Draws the cached tile off the main thread; the overlay is handed to the
    // delegate once it is drawn, unless the tile has left the screen by then.
    void Drawing(const QString &key, const QString &colouredPath);
    // A drawing surface over the caller's buffer: premultiplied RGBA, 8 bits
    // per component, zeroed. None when the buffer or surface can't be made.
    static std::optional<QImage> CGContextRefMyCreateBitmapContext(std::vector<uchar> &buffer, int width, int height);
    static double strokeWidthForLevel(int level);

    // ---- names
    static QString tileKey(int column, int row, int level);
    QString statusUrl() const;
    QString tileUrl(const QString &key) const;
    QString statusFilePath() const;
    QString vectorFilePath(const QString &key) const;
    QString baseImagePath(const QString &key) const;
    QString colouredImagePath(const QString &key) const;

    // ---- state, for the map screen and for tests
    QString httpIp() const { return httpIp_; }
    int httpPort() const { return httpPort_; }
    int httpPortCityTmc() const { return httpPortCityTmc_; }
    int citycode() const { return citycode_; }
    bool isTmcShow() const { return isTmcShow_; }
    int didDownloadTmc() const { return didDownloadTmc_; }
    int zoomLevel() const { return zoomLevel_; }
    bool mapisMoving() const { return mapisMoving_; }
    QString contentsDirectory() const { return contentsDirectory_; }
    double tmcFreshInterval() const { return tmcFreshInterval_; }
    QStringList queuedUrls() const;
    QStringList wantedTiles() const { return wanted_; }
    QSet<QString> publishedTiles() const { return published_; }
    // A download runs or its reply is being judged.
    bool isDownloading() const { return urlConnection_ != nullptr || judging_.has_value(); }
    // Tiles being drawn off the main thread.
    bool isDrawing() const { return !drawing_.isEmpty(); }
    bool hasRoadLevels() const { return guard_->hasLevels(); }
    // Road points left out of drawings so far: their position projects
    // beyond any number.
    qsizetype refusedPoints() const { return refusedPoints_; }

private:
    struct QueueEntry {
        QString url;
        bool isStatus = false;
        int cityCode = 0;   // status: the city it asks for
        QString tileKey;    // tile: the key it fetches
    };

    void cleanUpFiles();
    void deleteAllPngFileManager(const QString &folder);
    void startUpdateTimer();
    void stopUpdateTimer();
    void Ontimer();
    void setupTimerObj(int level, double delay);
    void tmcKeeperFreshWithLevel(int level);
    void httpRequest();
    void stopConnection();
    void freeTmcAddOverlayDictionary();
    void freeTmcDataDictionary()
    {
        guard_->dropLevels();
        drawing_.clear();
    }
    void removeWanted(const QString &key);

    enum class ReplyEvent { ReadyRead, Finished };
    void onReply(QNetworkReply *reply, ReplyEvent event);
    void onReplyFinished(QNetworkReply *reply);
    void failConnection(const QString &url, const platform::Error &error);
    void judge(const QueueEntry &entry, const QByteArray &bytes);
    void statusJudged(const tmcwork::StatusResult &result);
    void statusFinish(const QueueEntry &entry);
    void tileJudged(const tmcwork::TileResult &result);
    void tileDrawn(const tmcwork::TileResult &result);
    tmcwork::TileWork tileWork(const QString &key);
    void publish(const tmcwork::TileResult &result);

    qsizetype findQueued(const QString &url) const;
    void enqueue(QueueEntry entry);
    void removeQueued(const QString &url);
    void stopTimer(TmcClock::TimerId &id);


    QString httpIp_;
    int httpPort_ = kDefaultTilePort;
    int httpPortCityTmc_ = kDefaultStatusPort;
    QNetworkReply *urlConnection_ = nullptr;
    int citycode_ = 0;
    bool isTmcShow_ = false;
    // Both used as sets: wanted = cells visible at the last refresh step (in
    // grid order), published = handed to the delegate and not taken back.
    QStringList wanted_;
    QSet<QString> wantedSet_;
    QSet<QString> published_;
    double tmcFreshInterval_ = kDefaultFreshInterval;
    TmcClock::TimerId tmcFreshTimer_ = 0;
    TmcClock::TimerId tmcFreshDelayTimer_ = 0;
    TmcClock::TimerId retryTimer_ = 0;
    TmcClock::TimerId deadlineTimer_ = 0;
    int didDownloadTmc_ = 1;
    int failuresInARow_ = 0;
    // The reply whose judgement the next download waits for.
    struct Judging {
        quint64 ticket = 0;
        QueueEntry entry;
    };
    std::optional<Judging> judging_;
    // Cached tiles being drawn: key -> ticket of the work that counts.
    QHash<QString, quint64> drawing_;
    quint64 lastTicket_ = 0;
    std::shared_ptr<tmcwork::CacheGuard> guard_ = std::make_shared<tmcwork::CacheGuard>();
    // Where the work's outcomes come back; they are dropped once these go.
    std::shared_ptr<tmcwork::Inbox<tmcwork::TileResult>> tileInbox_;
    std::shared_ptr<tmcwork::Inbox<tmcwork::StatusResult>> statusInbox_;
    // The running download: what it was asked for and what has come so far
    // (held to kMaxReplyBytes as it arrives).
    QString connectionUrl_;
    std::shared_ptr<platform::ReplyIntake> received_;
    QString lastImageUrl_;
    QList<QueueEntry> tmcDownloadKeeper_;
    platform::GeoCoordinate coorMax_;
    platform::GeoCoordinate coorMin_;
    bool hasScreenRange_ = false;
    int zoomLevel_ = 0;
    bool mapisMoving_ = false;
    QString contentsDirectory_;
    QString imageContent_;
    QRVTmcServiceControllerDelegate *delegate_ = nullptr;
    qsizetype refusedPoints_ = 0;

    std::shared_ptr<TmcClock> clock_;
    QNetworkAccessManager *network_ = nullptr;
};
