// The traffic service's downloads: one at a time from its queue, each reply
// held to its limits as it arrives and judged off the main thread (tmcwork)
// before the next is asked for.

#include "map/traffic/QRVTmcServiceController.h"

#include "platform/foundation/Log.h"
#include "platform/net/BoundedReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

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
    // The next download waits for the judgement of the last reply.
    if (judging_)
        return;
    if (received_ && received_->received > 0) {
        platform::Log::write(QStringLiteral("httpRequest..receivedData length > 0"));
        return;
    }
    if (tmcDownloadKeeper_.isEmpty())
        return;
    const QString url = tmcDownloadKeeper_.first().url;

    stopConnection();

    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect within the traffic server is followed; one that leads
    // elsewhere fails the download.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    // Uncompressed: the texts are small, and a text of 4 MB of "#" shrinks to
    // a few kilobytes. A server that compresses anyway is inflated by the
    // reply's reader a piece at a time and held to the limit after inflating.
    request.setRawHeader("Accept-Encoding", "identity");

    connectionUrl_ = url;
    urlConnection_ = network_->get(request);
    QNetworkReply *reply = urlConnection_;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onReply(reply, ReplyEvent::ReadyRead); });
    // Taken as it comes and given up past the limit: unbounded, Qt's network
    // thread reads a fast server's endless reply without a pause, and nothing
    // reaches us to count. The deadline is the service's own, on its clock.
    received_ = platform::boundReply(urlConnection_, {kMaxReplyBytes, 0, true});
    // Qt reads the traffic connection on the main thread, a read buffer's
    // worth a turn of the loop: a reply taken in small pieces keeps each turn
    // short, and Qt still reads no further ahead than the buffer.
    urlConnection_->setReadBufferSize(kReadPieceBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReply(reply, ReplyEvent::Finished); });
    deadlineTimer_ = clock_->startTimer(kRequestTimeout, false, [this] {
        deadlineTimer_ = 0;
        if (urlConnection_)
            failConnection(connectionUrl_, platform::makeError(platform::kURLErrorDomain, platform::URLErrorTimedOut,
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
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    // The bytes belonged to that connection.
    received_.reset();
    connectionUrl_.clear();
}

void QRVTmcServiceController::onReply(QNetworkReply *reply, ReplyEvent event)
{
    if (reply != urlConnection_)
        return;
    if (!isTmcShow_) {
        stopConnection();
        return;
    }
    if (event == ReplyEvent::Finished) {
        onReplyFinished(reply);
        return;
    }
    // Called before the bytes are taken: none yet means the reply's first.
    if (received_->received == 0) {
        lastImageUrl_ = reply->url().toString();
        // The queue may have dropped the request since it was sent (a level
        // change, a tile that left the screen): stop here and wait for the
        // next refresh step.
        if (findQueued(connectionUrl_) < 0)
            stopConnection();
    }
}

void QRVTmcServiceController::failConnection(const QString &url, const platform::Error &error)
{
    stopConnection();
    // A request that keeps failing goes to the back, so the others still come.
    const qsizetype at = findQueued(url);
    if (at >= 0 && tmcDownloadKeeper_.size() > 1)
        tmcDownloadKeeper_.move(at, tmcDownloadKeeper_.size() - 1);
    stopTimer(retryTimer_);
    // A server that keeps failing is asked less and less often.
    ++failuresInARow_;
    const double delay = std::min(kRetryDelay * std::pow(2.0, std::min(failuresInARow_ - 1, 30)),
                                  std::max(kRetryDelay, tmcFreshInterval_));
    retryTimer_ = clock_->startTimer(delay, false, [this] {
        retryTimer_ = 0;
        httpRequest();
    });
    if (delegate_)
        delegate_->qrvconnectionDidFailWithError(error);
}

void QRVTmcServiceController::onReplyFinished(QNetworkReply *reply)
{
    const QString url = connectionUrl_;
    const platform::HttpResponse response = platform::finishedResponse(reply, *received_);
    if (received_->failure) {
        failConnection(url, *received_->failure);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        failConnection(url, platform::makeError(platform::kURLErrorDomain, urlErrorCode(reply->error()),
                                                reply->errorString()));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        failConnection(url, platform::makeError(platform::kURLErrorDomain, platform::URLErrorBadServerResponse,
                                                QStringLiteral("The traffic server answered HTTP %1.").arg(status)));
        return;
    }

    const QByteArray bytes = response.body;
    stopConnection();

    const qsizetype at = findQueued(url);
    if (at < 0) {
        // Taken out of the queue meanwhile: the bytes are not wanted.
        httpRequest();
        return;
    }
    const QueueEntry entry = tmcDownloadKeeper_[at];
    if (entry.isStatus && (entry.cityCode != citycode_ || url != statusUrl())) {
        // Asked for a city we no longer show.
        removeQueued(url);
        httpRequest();
        return;
    }
    judge(entry, bytes);
}

// The reply is judged, read and kept off the main thread; the next download
// waits for the outcome.
void QRVTmcServiceController::judge(const QueueEntry &entry, const QByteArray &bytes)
{
    const quint64 ticket = ++lastTicket_;
    judging_ = Judging{ticket, entry};
    if (entry.isStatus) {
        tmcwork::run<tmcwork::StatusResult>(
            [ticket, epoch = guard_->epoch(), bytes, path = statusFilePath(), guard = guard_] {
                return tmcwork::keepStatus(ticket, epoch, bytes, path, *guard);
            },
            std::weak_ptr(statusInbox_));
        return;
    }
    tmcwork::TileWork work = tileWork(entry.tileKey);
    work.ticket = ticket;
    work.fromReply = true;
    work.reply = bytes;
    work.draw = !mapisMoving_;
    tmcwork::run<tmcwork::TileResult>([work, guard = guard_] { return tmcwork::drawTile(work, *guard); },
                                      std::weak_ptr(tileInbox_));
}

void QRVTmcServiceController::statusJudged(const tmcwork::StatusResult &result)
{
    if (!judging_ || judging_->ticket != result.ticket)
        return;
    const QueueEntry entry = judging_->entry;
    judging_.reset();
    if (result.epoch != guard_->epoch() || findQueued(entry.url) < 0) {
        // The service moved on meanwhile: the bytes are not wanted.
        httpRequest();
        return;
    }
    if (entry.cityCode != citycode_ || entry.url != statusUrl()) {
        removeQueued(entry.url);
        httpRequest();
        return;
    }
    if (!result.usable) {
        failConnection(entry.url, platform::makeError(platform::kURLErrorDomain, platform::URLErrorBadServerResponse,
                                                      QStringLiteral("The traffic status cannot be read.")));
        return;
    }
    statusFinish(entry);
}

void QRVTmcServiceController::statusFinish(const QueueEntry &entry)
{
    failuresInARow_ = 0;
    didDownloadTmc_ = 0;
    removeQueued(entry.url);
    freeTmcDataDictionary();
    freeTmcAddOverlayDictionary();
    received_.reset();
    setupTimerObj(zoomLevel_, kAfterStatusDelay);
}

void QRVTmcServiceController::tileJudged(const tmcwork::TileResult &result)
{
    const QueueEntry entry = judging_->entry;
    judging_.reset();
    refusedPoints_ += result.refusedPoints;
    if (result.epoch != guard_->epoch() || findQueued(entry.url) < 0) {
        httpRequest();
        return;
    }
    if (!result.refusal.isEmpty()) {
        failConnection(entry.url, platform::makeError(platform::kURLErrorDomain, platform::URLErrorBadServerResponse,
                                                      result.refusal));
        return;
    }
    failuresInARow_ = 0;
    removeQueued(entry.url);
    if (!result.shownPath.isEmpty())
        publish(result);
    httpRequest();
}

