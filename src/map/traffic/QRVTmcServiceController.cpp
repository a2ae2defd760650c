/*
 * Keeps traffic tiles for the visible part of the map. It fetches one status text for the city and
 * then a vector tile for each visible grid cell, caches both as files under the documents folder,
 * and hands tiles on through Drawing and the delegate. A repeating refresh timer and map calls
 * schedule a delayed refresh step, tmcKeeperFreshWithLevel. That step fills one download queue,
 * which httpRequest serves one request at a time. onFinished sends each answer to statusFinish or
 * tileFinish, or to failConnection, which retries later. didDownloadTmc_ holds the status state: 1
 * means the status must be asked for, 2 means it has been asked for, and 0 means it has arrived.
 */
#include "map/traffic/QRVTmcServiceController.h"

#include "map/traffic/MercatorTransform.h"
#include "map/traffic/QRVTmcImageOverlay.h"
#include "map/traffic/TmcText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mapkit/MapView.h"
#include "platform/net/BoundedReply.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

// The same text goes into the status query and the status file name, so the two always match.
const QString kFilter = QStringLiteral("a,b");

// A missing setting, or one outside 1 to 65535, gives the fallback. For example, 70000 or 0 both
// give the default port.
int portSetting(const QString &key, int fallback)
{
    const std::optional<qint64> value = platform::UserDefaults::integer(key);
    return value && *value > 0 && *value < 65536 ? int(*value) : fallback;
}

QString buildUrl(const QString &host, int port, const QString &query)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // In strict mode an unusable host leaves the URL invalid, and the check below catches this.
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    url.setQuery(query);
    // An unusable host gives an empty text: its request fails and is retried
    // like any failed download, and nothing else is ever addressed.
    return url.isValid() && !url.host().isEmpty() ? url.toString() : QString();
}

// Turns Qt reply errors into the URL error codes the delegate receives. Any error not listed
// becomes the unknown code.
int urlErrorCode(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return platform::URLErrorCannotConnectToHost;
    case QNetworkReply::HostNotFoundError:
        return platform::URLErrorCannotFindHost;
    case QNetworkReply::TimeoutError:
        return platform::URLErrorTimedOut;
    case QNetworkReply::RemoteHostClosedError:
        return platform::URLErrorNetworkConnectionLost;
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return platform::URLErrorBadServerResponse;
    default:
        return platform::URLErrorUnknown;
    }
}

} // namespace

std::unique_ptr<QRVTmcServiceController> QRVTmcServiceController::initWithcityCode(int cityCode, bool shown,
                                                                                   std::shared_ptr<TmcClock> clock)
{
    // The host comes from the settings when one is stored there; the folder name and refresh
    // interval are always the defaults.
    const QString host = platform::UserDefaults::string(kHostSettingKey).value_or(kDefaultHost);
    return initWithHttpIP(host, portSetting(kTilePortSettingKey, kDefaultTilePort), kDefaultFolderName,
                          kDefaultFreshInterval, cityCode, shown, std::move(clock));
}

std::unique_ptr<QRVTmcServiceController> QRVTmcServiceController::initWithHttpIP(const QString &host, int tilePort,
                                                                                  const QString &folderName,
                                                                                  double interval, int cityCode,
                                                                                  bool shown,
                                                                                  std::shared_ptr<TmcClock> clock)
{
    return std::make_unique<QRVTmcServiceController>(host, tilePort, folderName, interval, cityCode, shown,
                                                     std::move(clock));
}

// A refresh interval that is zero, negative or not finite is replaced by the default.
// didDownloadTmc_ starts at 1, so the first step asks for the status.
QRVTmcServiceController::QRVTmcServiceController(const QString &host, int tilePort, const QString &folderName,
                                                 double interval, int cityCode, bool shown,
                                                 std::shared_ptr<TmcClock> clock)
    : httpIp_(host),
      httpPort_(tilePort),
      httpPortCityTmc_(portSetting(kStatusPortSettingKey, kDefaultStatusPort)),
      citycode_(cityCode),
      isTmcShow_(shown),
      tmcFreshInterval_(interval > 0.0 && std::isfinite(interval) ? interval : kDefaultFreshInterval),
      didDownloadTmc_(1),
      imageContent_(folderName),
      clock_(clock ? std::move(clock) : TmcClock::system()),
      network_(new QNetworkAccessManager(this))
{
    // Tile and status texts are cached by us; the platform's cache must not
    // hand back an old answer.
    network_->setCache(nullptr);
    // This must come first: it sets contentsDirectory_, which every path and the first Ontimer
    // use.
    cleanUpFiles();
    startUpdateTimer();
    Ontimer();
}

// The retry and deadline timers are stopped again so that no clock callback capturing this
// outlives the object.
QRVTmcServiceController::~QRVTmcServiceController()
{
    suspend();
    stopTimer(retryTimer_);
    stopTimer(deadlineTimer_);
}

// ---- cache folder

void QRVTmcServiceController::cleanUpFiles()
{
    // mkdir fails quietly when the folder already exists. Only the PNG files at the top level are
    // deleted; the vector subfolder keeps its cached texts and bases.
    contentsDirectory_ = QDir(platform::documentsDirectory()).filePath(imageContent_);
    QDir().mkdir(contentsDirectory_);
    QDir().mkdir(contentsDirectory_ + QStringLiteral("/vector"));
    deleteAllPngFileManager(contentsDirectory_);
    freeTmcDataDictionary();
}

void QRVTmcServiceController::deleteAllPngFileManager(const QString &folder)
{
    QDir dir(folder);
    // Hidden files are included. Subfolders are not searched, so this call never touches the
    // vector folder.
    const QStringList names = dir.entryList({QStringLiteral("*.png")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        dir.remove(name);
}

// Column 5, row 3, level 4 gives "x=5&y=3&z=4&type=". The same key starts the tile query and every
// tile file name, and the map screen uses it as the overlay's name.
QString QRVTmcServiceController::tileKey(int column, int row, int level)
{
    return QStringLiteral("x=%1&y=%2&z=%3&type=").arg(column).arg(row).arg(level);
}

QString QRVTmcServiceController::statusUrl() const
{
    return buildUrl(httpIp_, httpPortCityTmc_, QStringLiteral("citycode=%1&filter=%2").arg(citycode_).arg(kFilter));
}

QString QRVTmcServiceController::tileUrl(const QString &key) const
{
    return buildUrl(httpIp_, httpPort_, key + QStringLiteral("vectordata&to=baidu_test"));
}

QString QRVTmcServiceController::statusFilePath() const
{
    return contentsDirectory_ + QStringLiteral("/citycode=%1&filter=%2.png").arg(citycode_).arg(kFilter);
}

QString QRVTmcServiceController::vectorFilePath(const QString &key) const
{
    // Files under vector survive Ontimer; only synchronousRoadNetwork deletes them.
    return contentsDirectory_ + QStringLiteral("/vector/") + key + QStringLiteral("vectordata.png");
}

QString QRVTmcServiceController::baseImagePath(const QString &key) const
{
    return contentsDirectory_ + QStringLiteral("/vector/") + key + QStringLiteral("image.png");
}

QString QRVTmcServiceController::colouredImagePath(const QString &key) const
{
    // Coloured images sit at the top level, so each refresh period removes them.
    return contentsDirectory_ + QLatin1Char('/') + key + QStringLiteral("image.png");
}

// ---- timers

void QRVTmcServiceController::stopTimer(TmcClock::TimerId &id)
{
    if (id)
        clock_->stopTimer(id);
    id = 0;
}

void QRVTmcServiceController::startUpdateTimer()
{
    // An active timer is kept, so calling this repeatedly, as resume does, never stacks periodic
    // timers.
    if (tmcFreshTimer_ && clock_->isTimerActive(tmcFreshTimer_))
        return;
    tmcFreshTimer_ = clock_->startTimer(tmcFreshInterval_, true, [this] { Ontimer(); });
}

void QRVTmcServiceController::stopUpdateTimer()
{
    stopTimer(tmcFreshTimer_);
}

void QRVTmcServiceController::Ontimer()
{
    // Status and coloured tiles live one period; vector texts and green bases stay.
    deleteAllPngFileManager(contentsDirectory_);
    // A status that has already arrived (0) is asked for again each period. One still in flight
    // (2) is left alone.
    if (didDownloadTmc_ == 0)
        didDownloadTmc_ = 1;
    platform::Log::write(QStringLiteral("tmc timer out to fresh the data"));
    setupTimerObj(zoomLevel_, kStepDelay);
}

// Each call cancels the pending step, so a burst of map changes ends in a single step after the
// last delay. A level change empties the queue; a status that was in flight is then set back to 1
// so it is asked for again.
void QRVTmcServiceController::setupTimerObj(int level, double delay)
{
    stopTimer(tmcFreshDelayTimer_);
    if (level != zoomLevel_) {
        tmcDownloadKeeper_.clear();
        if (didDownloadTmc_ == 2)
            didDownloadTmc_ = 1;
        zoomLevel_ = level;
    }
    // The level is captured here, so the step uses the level that was current when it was
    // scheduled.
    tmcFreshDelayTimer_ = clock_->startTimer(delay, false, [this, level] {
        tmcFreshDelayTimer_ = 0;
        tmcKeeperFreshWithLevel(level);
    });
}

// ---- map calls

void QRVTmcServiceController::freshScreenCoordinateRangeWithmapView(platform::MapView *mapView)
{
    if (!isTmcShow_ || !mapView)
        return;
    const QSizeF size = mapView->size();
    // The top-right screen corner gives the north-east bound and the bottom-left corner the
    // south-west bound.
    coorMax_ = mapView->convertPointToCoordinate(QPointF(size.width(), 0), mapView);
    coorMin_ = mapView->convertPointToCoordinate(QPointF(0, size.height()), mapView);
    hasScreenRange_ = true;
    setupTimerObj(mapView->zoomLevel(), kStepDelay);
}

void QRVTmcServiceController::mapViewWillChange(platform::MapView *)
{
    mapisMoving_ = true;
}

// Returns true only for a new city while tiles are shown. Setting the state to 1 makes the next
// step fetch the new city's status. When the periodic timer is running, no step is scheduled here.
bool QRVTmcServiceController::setCityCode(int cityCode, platform::MapView *mapView,
                                          const platform::GeoCoordinate &center)
{
    if (cityCode == citycode_)
        return false;
    citycode_ = cityCode;
    if (mapView)
        mapView->setCenterCoordinate(center);
    if (!isTmcShow_)
        return false;
    didDownloadTmc_ = 1;
    if (!(tmcFreshTimer_ && clock_->isTimerActive(tmcFreshTimer_)))
        setupTimerObj(zoomLevel_, kStepDelay);
    return true;
}

// ---- the refresh step

void QRVTmcServiceController::removeWanted(const QString &key)
{
    // The list keeps the screen order and the set gives quick lookups, so both are always changed
    // together.
    if (wantedSet_.remove(key))
        wanted_.removeOne(key);
}

void QRVTmcServiceController::tmcKeeperFreshWithLevel(int level)
{
    stopTimer(tmcFreshDelayTimer_);

    // While the status is needed, only the status is queued and requested; tiles wait for the step
    // that statusFinish schedules. The status entry stays at the front of the queue, so later
    // steps resend it first.
    if (didDownloadTmc_ == 1) {
        enqueue({statusUrl(), true, citycode_, {}});
        didDownloadTmc_ = 2;
        httpRequest();
        return;
    }

    // Any download in flight is dropped, but its queue entry stays, so the httpRequest at the end
    // sends the queue's front again.
    stopConnection();

    QStringList visible;
    QSet<QString> visibleSet;
    if (hasScreenRange_) {
        const MercatorTransform grid = MercatorTransform::WithSearchGridsMinX(
            coorMin_.longitude, coorMin_.latitude, coorMax_.longitude, coorMax_.latitude, level);
        // At level 3, cells must lie in [0, 8) on both axes; a box reaching past the date line
        // gives column 8, which is skipped.
        const double cells = std::pow(2.0, level);
        for (const GridCell &cell : grid.resultGrids) {
            // Cells off the grid (beyond a pole or the date line) have no tile.
            if (!(cell.column >= 0.0 && cell.column < cells && cell.row >= 0.0 && cell.row < cells))
                continue;
            // zoomLevel_ equals level here: setupTimerObj sets it before scheduling this step, and
            // any later call cancels the step.
            const QString key = tileKey(int(cell.column), int(cell.row), zoomLevel_);
            if (!visibleSet.contains(key)) {
                visibleSet.insert(key);
                visible.append(key);
            }
        }
    }

    // A copy is walked because the delegate and removeWanted change wanted_. Keys still visible
    // are taken out of visibleSet, so only new keys remain in it.
    const QStringList snapshot = wanted_;
    for (const QString &key : snapshot) {
        if (!visibleSet.contains(key)) {
            if (delegate_)
                delegate_->qrvtmcServiceRemoveImageOverlayWithName(key);
            published_.remove(key);
            removeWanted(key);
            removeQueued(tileUrl(key));
        } else {
            visibleSet.remove(key);
        }
    }
    // New keys go after the kept ones, in the grid's order.
    for (const QString &key : std::as_const(visible)) {
        if (visibleSet.contains(key)) {
            wantedSet_.insert(key);
            wanted_.append(key);
        }
    }

    mapisMoving_ = false;

    const QStringList wanted = wanted_;
    for (const QString &key : wanted) {
        // The delegate may have stopped the service from a callback.
        if (!wantedSet_.contains(key))
            continue;
        // Tiles already queued or already published are skipped. A tile with a cached vector text
        // is drawn without a download; any other is queued at the back.
        if (findQueued(tileUrl(key)) >= 0 || published_.contains(key))
            continue;
        if (QFile::exists(vectorFilePath(key)))
            Drawing(key, colouredImagePath(key));
        else
            enqueue({tileUrl(key), false, 0, key});
    }

    if (!tmcDownloadKeeper_.isEmpty())
        httpRequest();
}

// ---- download queue

qsizetype QRVTmcServiceController::findQueued(const QString &url) const
{
    for (qsizetype i = 0; i < tmcDownloadKeeper_.size(); ++i)
        if (tmcDownloadKeeper_[i].url == url)
            return i;
    return -1;
}

void QRVTmcServiceController::enqueue(QueueEntry entry)
{
    // A URL that is already queued has its entry replaced where it stands, so the queue never
    // holds a URL twice.
    const qsizetype at = findQueued(entry.url);
    if (at >= 0)
        tmcDownloadKeeper_[at] = std::move(entry);
    else if (entry.isStatus)
        // Tiles are coloured by the status: it goes before any waiting tile.
        tmcDownloadKeeper_.prepend(std::move(entry));
    else
        tmcDownloadKeeper_.append(std::move(entry));
}

void QRVTmcServiceController::removeQueued(const QString &url)
{
    const qsizetype at = findQueued(url);
    if (at >= 0)
        tmcDownloadKeeper_.removeAt(at);
}

QStringList QRVTmcServiceController::queuedUrls() const
{
    QStringList urls;
    for (const QueueEntry &e : tmcDownloadKeeper_)
        urls.append(e.url);
    return urls;
}

void QRVTmcServiceController::httpRequest()
{
    // A reply that has begun delivering bytes is left to finish. One with no bytes yet is replaced
    // by the current front of the queue.
    if (received_ && received_->received > 0) {
        platform::Log::write(QStringLiteral("httpRequest..receivedData length > 0"));
        return;
    }
    if (tmcDownloadKeeper_.isEmpty())
        return;
    // The front entry is not removed here. statusFinish and tileFinish remove it after a success,
    // and onFinished removes a stale status.
    const QString url = tmcDownloadKeeper_.first().url;

    stopConnection();

    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect within the traffic server is followed; one that leads
    // elsewhere fails the download.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);

    platform::boundRequest(request);  // the limit holds for what the reply inflates to
    connectionUrl_ = url;
    urlConnection_ = network_->get(request);
    connect(urlConnection_, &QNetworkReply::readyRead, this, &QRVTmcServiceController::onReadyRead);
    // Taken as it comes and given up past the limit: unbounded, Qt's network
    // thread reads a fast server's endless reply without a pause, and nothing
    // reaches us to count. The deadline is the service's own, on its clock.
    received_ = platform::boundReply(urlConnection_, {kMaxReplyBytes, 0, true});
    connect(urlConnection_, &QNetworkReply::finished, this, &QRVTmcServiceController::onFinished);
    deadlineTimer_ = clock_->startTimer(kRequestTimeout, false, [this] {
        deadlineTimer_ = 0;
        if (urlConnection_)
            failConnection(platform::makeError(platform::kURLErrorDomain, platform::URLErrorTimedOut,
                                               QStringLiteral("The request timed out.")));
    });
}

void QRVTmcServiceController::stopConnection()
{
    stopTimer(deadlineTimer_);
    if (!urlConnection_)
        return;
    QNetworkReply *reply = urlConnection_;
    urlConnection_ = nullptr;
    // Disconnecting before the abort keeps the abort's finished signal away from onFinished.
    // deleteLater is used because the reply may be inside its own signal.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    // The bytes belonged to that connection.
    received_.reset();
    connectionUrl_.clear();
}

void QRVTmcServiceController::onReadyRead()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (reply != urlConnection_)
        return;
    if (!isTmcShow_) {
        stopConnection();
        return;
    }
    // Called before the bytes are taken: none yet means the reply's first.
    if (received_->received == 0) {
        // The reply's address is recorded at its first bytes.
        lastImageUrl_ = reply->url().toString();
        // The queue may have dropped the request since it was sent (a level
        // change, a tile that left the screen): stop here and wait for the
        // next refresh step.
        if (findQueued(connectionUrl_) < 0)
            stopConnection();
    }
}

void QRVTmcServiceController::failConnection(const platform::Error &error)
{
    // The URL is copied because stopConnection clears connectionUrl_.
    const QString url = connectionUrl_;
    stopConnection();
    // A request that keeps failing goes to the back, so the others still come.
    const qsizetype at = findQueued(url);
    if (at >= 0 && tmcDownloadKeeper_.size() > 1)
        tmcDownloadKeeper_.move(at, tmcDownloadKeeper_.size() - 1);
    stopTimer(retryTimer_);
    // A server that keeps failing is asked less and less often.
    ++failuresInARow_;
    // The delay doubles with each failure in a row and is capped at the larger of kRetryDelay and
    // the refresh interval. With 2 and 60 this gives 2, 4, 8, 16, 32, then 60 from then on. The
    // exponent is held to 30 so the power stays finite.
    const double delay = std::min(kRetryDelay * std::pow(2.0, std::min(failuresInARow_ - 1, 30)),
                                  std::max(kRetryDelay, tmcFreshInterval_));
    retryTimer_ = clock_->startTimer(delay, false, [this] {
        retryTimer_ = 0;
        httpRequest();
    });
    if (delegate_)
        delegate_->qrvconnectionDidFailWithError(error);
}

// The checks run in a fixed order: the reply bound's failure, then the network error, then the
// HTTP status, then the content of the body.
void QRVTmcServiceController::onFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (reply != urlConnection_)
        return;
    if (!isTmcShow_) {
        stopConnection();
        return;
    }
    // The response is built while received_ still holds the bytes; stopConnection below resets it.
    const platform::HttpResponse response = platform::finishedResponse(reply, *received_);
    if (received_->failure) {
        failConnection(*received_->failure);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        failConnection(platform::makeError(platform::kURLErrorDomain, urlErrorCode(reply->error()),
                                           reply->errorString()));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        failConnection(platform::makeError(platform::kURLErrorDomain, platform::URLErrorBadServerResponse,
                                           QStringLiteral("The traffic server answered HTTP %1.").arg(status)));
        return;
    }

    const QString url = connectionUrl_;
    const QByteArray bytes = response.body;
    stopConnection();

    const qsizetype at = findQueued(url);
    if (at < 0) {
        // Taken out of the queue meanwhile: the bytes are not wanted.
        httpRequest();
        return;
    }
    const QueueEntry entry = tmcDownloadKeeper_[at];
    if (entry.isStatus) {
        // Comparing against the current statusUrl also rejects an answer for the same city from an
        // old host or port, so it is never written under the current status file name.
        if (entry.cityCode != citycode_ || url != statusUrl()) {
            // Asked for a city we no longer show.
            removeQueued(url);
            httpRequest();
            return;
        }
        if (!tmctext::isUsableStatus(bytes)) {
            failConnection(platform::makeError(platform::kURLErrorDomain, platform::URLErrorBadServerResponse,
                                               QStringLiteral("The traffic status cannot be read.")));
            return;
        }
        statusFinish(entry, bytes);
        return;
    }
    // The count first: it reads no number.
    if (!isDrawableSize(entry.tileKey, bytes)) {
        failConnection(platform::makeError(platform::kURLErrorDomain, platform::URLErrorBadServerResponse,
                                           QStringLiteral("The road tile holds too many points.")));
        return;
    }
    if (!tmctext::isUsableVectorTile(bytes)) {
        failConnection(platform::makeError(platform::kURLErrorDomain, platform::URLErrorBadServerResponse,
                                           QStringLiteral("The road tile cannot be read.")));
        return;
    }
    tileFinish(entry, bytes);
    // Tiles continue straight to the next request. The status path instead schedules a step, which
    // queues the tiles.
    httpRequest();
}

// State 0 marks the status as received. Clearing the overlays and the wanted list makes the next
// step, after kAfterStatusDelay, treat every visible tile as new, so each one is drawn again with
// this status.
void QRVTmcServiceController::statusFinish(const QueueEntry &entry, const QByteArray &bytes)
{
    failuresInARow_ = 0;
    writeFile(statusFilePath(), bytes);
    didDownloadTmc_ = 0;
    removeQueued(entry.url);
    freeTmcDataDictionary();
    freeTmcAddOverlayDictionary();
    received_.reset();
    setupTimerObj(zoomLevel_, kAfterStatusDelay);
}

void QRVTmcServiceController::tileFinish(const QueueEntry &entry, const QByteArray &bytes)
{
    failuresInARow_ = 0;
    writeFile(vectorFilePath(entry.tileKey), bytes);
    Drawing(entry.tileKey, colouredImagePath(entry.tileKey));
    removeQueued(entry.url);
}

void QRVTmcServiceController::freeTmcAddOverlayDictionary()
{
    // A copy is walked because the delegate's callbacks may change published_.
    const QSet<QString> published = published_;
    if (delegate_)
        for (const QString &key : published)
            delegate_->qrvtmcServiceRemoveImageOverlayWithName(key);
    published_.clear();
    wanted_.clear();
    wantedSet_.clear();
}

// ---- lifecycle

void QRVTmcServiceController::suspend()
{
    stopConnection();
    // The state stays at 0 while tiles are hidden; resume sets it back to 1.
    didDownloadTmc_ = 0;
    stopTimer(tmcFreshDelayTimer_);
    stopUpdateTimer();
    stopTimer(retryTimer_);
    failuresInARow_ = 0;
    tmcDownloadKeeper_.clear();
    freeTmcDataDictionary();
    received_.reset();
    lastImageUrl_.clear();
    freeTmcAddOverlayDictionary();
}

// No step is started here. The next one comes from the periodic timer or a map call, and it begins
// with the status.
void QRVTmcServiceController::resume()
{
    startUpdateTimer();
    didDownloadTmc_ = 1;
    mapisMoving_ = false;
}

void QRVTmcServiceController::showTmc(bool show)
{
    if (show == isTmcShow_)
        return;
    isTmcShow_ = show;
    if (show)
        resume();
    else
        suspend();
}

// Removes the cached vector texts and base images. Hiding tiles first stops any download that
// could write into the folder meanwhile, and showing them again starts fresh downloads.
void QRVTmcServiceController::synchronousRoadNetwork()
{
    const bool shown = isTmcShow_;
    if (shown)
        showTmc(false);
    deleteAllPngFileManager(contentsDirectory_ + QStringLiteral("/vector"));
    if (shown)
        showTmc(true);
}
