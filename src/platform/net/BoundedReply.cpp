#include "platform/net/BoundedReply.h"

#include "platform/net/ReplyInflater.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace platform {

namespace {

// What Qt hands on of a reply before it waits for us to take it. Without a
// limit Qt's network thread reads a fast server's body for as long as bytes
// come, and nothing reaches us to count meanwhile. The socket under it goes on
// filling while Qt waits, so a small buffer, which takes a turn of the loop
// for every piece, would let a fast server send far more than the limit
// before the reply is given up.
constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;
// The most taken of a body at a time (after gzip is undone).
constexpr qint64 kPieceBytes = 256 * 1024;

Error transportError(const QNetworkReply *reply)
{
    int code = URLErrorUnknown;
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError: code = URLErrorCannotConnectToHost; break;
    case QNetworkReply::HostNotFoundError: code = URLErrorCannotFindHost; break;
    // A transfer that goes quiet for too long is aborted by the manager, which
    // reports it as cancelled; nothing else cancels our requests.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: code = URLErrorTimedOut; break;
    case QNetworkReply::RemoteHostClosedError: code = URLErrorNetworkConnectionLost; break;
    case QNetworkReply::TooManyRedirectsError: code = -1007; break;
    case QNetworkReply::SslHandshakeFailedError: code = -1200; break;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError: code = URLErrorBadServerResponse; break;
    // On a reply whose status is no failure, this is Qt's word for a body
    // that does not decode (broken gzip, or one that inflates past Qt's
    // safety ratio).
    case QNetworkReply::UnknownContentError:
        return makeError(kURLErrorDomain, URLErrorCannotDecodeContentData,
                         QStringLiteral("The server's reply could not be decoded (%1)").arg(reply->errorString()));
    default: break;
    }
    return makeError(kURLErrorDomain, code, reply->errorString());
}

QString byteCount(qint64 bytes)
{
    constexpr qint64 mb = 1024 * 1024;
    return bytes % mb == 0 ? QStringLiteral("%1 MB").arg(bytes / mb) : QStringLiteral("%1 bytes").arg(bytes);
}

void giveUp(QNetworkReply *reply, ReplyIntake &intake, int code, const QString &why)
{
    if (intake.failure)
        return;
    intake.failure = makeError(kURLErrorDomain, code, why);
    reply->abort();
}

void tooLarge(QNetworkReply *reply, ReplyIntake &intake)
{
    giveUp(reply, intake, URLErrorDataLengthExceedsMaximum,
           QStringLiteral("The server's reply is larger than %1").arg(byteCount(intake.limits.maxBytes)));
}

// Counts a piece of the body (after gzip is undone) and keeps it; false once
// the reply has been given up for its size.
bool keep(QNetworkReply *reply, ReplyIntake &intake, const QByteArray &piece)
{
    intake.received += piece.size();
    if (intake.received > intake.limits.maxBytes) {
        tooLarge(reply, intake);
        return false;
    }
    if (intake.limits.keepBody)
        intake.body += piece;
    return true;
}

void undecodable(QNetworkReply *reply, ReplyIntake &intake, const QString &why)
{
    giveUp(reply, intake, URLErrorCannotDecodeContentData,
           QStringLiteral("The server's reply could not be decoded (%1)").arg(why));
}

void take(QNetworkReply *reply, ReplyIntake &intake)
{
    // Read a piece at a time, and inflated a piece at a time (here, or by Qt
    // as it is read): a body is counted after inflating, and one that
    // inflates past the limit is given up within a piece of it, however much
    // the bytes held would inflate to.
    while (!intake.failure && reply->isOpen()) {
        const qint64 room = intake.limits.maxBytes - intake.received;
        const QByteArray chunk = reply->read(intake.inflater ? kPieceBytes : std::min(kPieceBytes, room + 1));
        if (chunk.isEmpty())
            return;
        if (!intake.inflater) {
            keep(reply, intake, chunk);
            continue;
        }
        intake.encoded += chunk.size();
        const bool inflated = intake.inflater->feed(
            chunk, kPieceBytes, [reply, &intake](const QByteArray &piece) { return keep(reply, intake, piece); });
        if (!inflated && !intake.failure)
            undecodable(reply, intake, intake.inflater->error());
    }
}

} // namespace

void boundRequest(QNetworkRequest &request)
{
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
}

std::shared_ptr<ReplyIntake> boundReply(QNetworkReply *reply, const ReplyLimits &limits)
{
    auto intake = std::make_shared<ReplyIntake>();
    intake->limits = limits;
    // Only once the request has started: a POST starts on the next turn of
    // the loop, and a limit given before that stops Qt handing on the body
    // of a chunked reply while it goes on reading it. A GET has started: its
    // limit goes at once, before Qt's network thread can begin reading a
    // fast server's body without a pause (when it would see the limit only
    // once that server stopped).
    if (reply->operation() == QNetworkAccessManager::PostOperation)
        QMetaObject::invokeMethod(reply, [reply] { reply->setReadBufferSize(kReadBufferBytes); }, Qt::QueuedConnection);
    else
        reply->setReadBufferSize(kReadBufferBytes);
    // A body asked for as encoded is inflated here (Qt leaves alone a body
    // whose encoding the request named).
    const bool inflateHere = reply->request().hasRawHeader("Accept-Encoding");
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, intake, inflateHere] {
        if (inflateHere && intake->received == 0 && intake->encoded == 0)
            intake->inflater = ReplyInflater::forEncoding(reply->rawHeader("Content-Encoding"));
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > intake->limits.maxBytes)
            tooLarge(reply, *intake);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, intake] { take(reply, *intake); });
    if (const int deadline = limits.deadlineMs; deadline > 0) {
        QTimer::singleShot(deadline, reply, [reply, intake, deadline] {
            giveUp(reply, *intake, URLErrorTimedOut,
                   QStringLiteral("The server did not complete its reply within %1 s").arg(deadline / 1000.0));
        });
    }
    return intake;
}

HttpResponse finishedResponse(QNetworkReply *reply, ReplyIntake &intake)
{
    HttpResponse response;
    response.url = reply->url();
    take(reply, intake);
    if (!intake.failure && intake.inflater && intake.encoded > 0 && !intake.inflater->ended()
        && reply->error() == QNetworkReply::NoError)
        undecodable(reply, intake, QStringLiteral("the encoded body is cut short"));
    if (intake.failure) {
        response.error = intake.failure;
        return response;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError failure = reply->error();
    // Errors below 200 are the network's (refused, timed out, cut off, proxy);
    // above, Qt reports HTTP statuses of 400 and up, which are replies like
    // any other. An error on a reply without such a status broke the
    // transfer itself.
    const bool networkFailure = failure != QNetworkReply::NoError && failure < QNetworkReply::ContentAccessDenied;
    if (networkFailure || (failure != QNetworkReply::NoError && (!status.isValid() || status.toInt() < 400))) {
        response.error = transportError(reply);
        return response;
    }
    response.statusCode = status.toInt();
    response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    response.body = std::move(intake.body);
    return response;
}

} // namespace platform
