#include "platform/net/HttpClient.h"

#include "platform/foundation/Bundle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocale>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QSysInfo>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <memory>

namespace platform {

namespace {

std::atomic<int> timeoutMs{10000};
std::atomic<int> deadlineMs{60000};
std::atomic<qint64> maxBytes{qint64(32) * 1024 * 1024};
// What Qt hands on of a reply before it waits for us to take it. The socket
// under it goes on filling while Qt waits, so a small buffer, which takes a
// turn of the loop for every piece, would let a fast server send far more
// than the limit before the reply is given up.
constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;

// One cookie store for the process. QNetworkAccessManager wants a jar of its
// own (it takes ownership and lives in one thread), so every manager gets a
// thin jar that forwards to this store under a lock.
class CookieStore : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::allCookies;
    using QNetworkCookieJar::setAllCookies;
};

QMutex &cookieLock()
{
    static QMutex lock;
    return lock;
}

CookieStore &cookieStore()
{
    static CookieStore *store = new CookieStore;  // outlives every manager
    return *store;
}

class SharedCookieJar : public QNetworkCookieJar {
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override
    {
        QMutexLocker locker(&cookieLock());
        return cookieStore().cookiesForUrl(url);
    }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url) override
    {
        QMutexLocker locker(&cookieLock());
        return cookieStore().setCookiesFromUrl(cookies, url);
    }
};

// Each thread that asks gets its own manager; Qt's managers are bound to their
// thread. It goes when the thread ends.
QNetworkAccessManager *threadManager()
{
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData()) {
        auto *manager = new QNetworkAccessManager;
        manager->setCookieJar(new SharedCookieJar);
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        managers.setLocalData(manager);
    }
    return managers.localData();
}

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, HttpClient::userAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs.load());
    return request;
}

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
    default: break;
    }
    return makeError(kURLErrorDomain, code, reply->errorString());
}

// A reply's body as it comes in, and why the exchange was given up, if it was.
struct Intake {
    QByteArray body;
    qint64 received = 0;
    qint64 limit = 0;
    bool keep = true;
    std::optional<Error> failure;
};

QString byteCount(qint64 bytes)
{
    constexpr qint64 mb = 1024 * 1024;
    return bytes % mb == 0 ? QStringLiteral("%1 MB").arg(bytes / mb) : QStringLiteral("%1 bytes").arg(bytes);
}

void giveUp(QNetworkReply *reply, Intake &intake, int code, const QString &why)
{
    if (intake.failure)
        return;
    intake.failure = makeError(kURLErrorDomain, code, why);
    reply->abort();
}

void tooLarge(QNetworkReply *reply, Intake &intake)
{
    giveUp(reply, intake, URLErrorDataLengthExceedsMaximum,
           QStringLiteral("The server's reply is larger than %1").arg(byteCount(intake.limit)));
}

void take(QNetworkReply *reply, Intake &intake)
{
    if (intake.failure)
        return;
    const QByteArray chunk = reply->readAll();
    intake.received += chunk.size();
    if (intake.received > intake.limit)
        tooLarge(reply, intake);
    else if (intake.keep)
        intake.body += chunk;
}

// Bounds an exchange: the body is taken as it arrives, so that neither Qt's
// buffer nor ours grows past the limit (a reply that never ends, or one that
// names a length of gigabytes), and the whole exchange ends by the deadline,
// which a server sending a byte now and then never trips otherwise.
std::shared_ptr<Intake> bound(QNetworkReply *reply, bool keepBody)
{
    auto intake = std::make_shared<Intake>();
    intake->limit = maxBytes.load();
    intake->keep = keepBody;
    // Only once the request has started: a POST starts on the next turn of
    // the loop, and a limit given before that stops Qt handing on the body
    // of a chunked reply while it goes on reading it.
    QMetaObject::invokeMethod(reply, [reply] { reply->setReadBufferSize(kReadBufferBytes); }, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, intake] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > intake->limit)
            tooLarge(reply, *intake);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, intake] { take(reply, *intake); });
    const int deadline = deadlineMs.load();
    QTimer::singleShot(deadline, reply, [reply, intake, deadline] {
        giveUp(reply, *intake, URLErrorTimedOut,
               QStringLiteral("The server did not complete its reply within %1 s").arg(deadline / 1000.0));
    });
    return intake;
}

HttpResponse finish(QNetworkReply *reply, Intake &intake)
{
    HttpResponse response;
    response.url = reply->url();
    take(reply, intake);
    if (intake.failure) {
        response.error = intake.failure;
        return response;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError failure = reply->error();
    // Errors below 200 are the network's (refused, timed out, cut off, proxy);
    // above, Qt reports HTTP statuses, which are replies like any other.
    const bool networkFailure = failure != QNetworkReply::NoError && failure < QNetworkReply::ContentAccessDenied;
    if (networkFailure || (failure != QNetworkReply::NoError && !status.isValid())) {
        response.error = transportError(reply);
        return response;
    }
    response.statusCode = status.toInt();
    response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    response.body = std::move(intake.body);
    return response;
}

HttpResponse perform(const QString &urlText, const QByteArray *postBody, const QByteArray &postType)
{
    HttpResponse response;
    Error error;
    const auto url = HttpClient::parseUrl(urlText, &error);
    if (!url) {
        response.error = error;
        return response;
    }
    QNetworkAccessManager *manager = threadManager();
    QNetworkRequest request = makeRequest(*url);
    QNetworkReply *reply = nullptr;
    if (postBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, postType);
        reply = manager->post(request, *postBody);
    } else {
        reply = manager->get(request);
    }
    const std::shared_ptr<Intake> intake = bound(reply, true);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    response = finish(reply, *intake);
    delete reply;
    return response;
}

// Requests handed to the background thread and not yet finished.
std::atomic<int> backgroundPending{0};
// How long the application's end waits for them (a play report sent as the
// client quits).
constexpr int kQuitWaitMs = 1000;

// The thread that runs the requests nobody waits for.
QObject *backgroundContext()
{
    static QObject *context = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("HttpClient background"));
        auto *ctx = new QObject;
        ctx->moveToThread(thread);
        QObject::connect(thread, &QThread::finished, ctx, &QObject::deleteLater);
        thread->start();
        qAddPostRoutine([] {
            // The requests still on their way get a short while; then the
            // thread ends, which takes its manager and the context with it,
            // before the application goes.
            QDeadlineTimer deadline(kQuitWaitMs);
            while (backgroundPending.load() > 0 && !deadline.hasExpired())
                QThread::msleep(5);
            QThread *t = backgroundContext()->thread();
            t->quit();
            if (t->wait(2000))
                delete t;
        });
        return ctx;
    }();
    return context;
}

QString decodeWithIconv(const QByteArray &body, const QByteArray &charset, bool *ok)
{
    *ok = false;
    iconv_t cd = iconv_open("UTF-8", charset.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString();
    QByteArray out;
    out.resize(body.size() * 4 + 16);
    char *in = const_cast<char *>(body.constData());
    size_t inLeft = static_cast<size_t>(body.size());
    char *dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) {
            if (errno == EILSEQ || errno == EINVAL) {
                // A byte the character set does not know becomes U+FFFD.
                ++in;
                --inLeft;
                if (outLeft < 3)
                    break;
                *dst++ = '\xEF'; *dst++ = '\xBF'; *dst++ = '\xBD';
                outLeft -= 3;
                continue;
            }
            break;
        }
    }
    iconv_close(cd);
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    *ok = true;
    return QString::fromUtf8(out);
}

} // namespace

QString HttpResponse::text() const
{
    return HttpClient::decode(body, contentType);
}

QByteArray HttpResponse::utf8Body() const
{
    const qsizetype at = contentType.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return body;
    QString name = contentType.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed();
    name.remove(QLatin1Char('"'));
    if (name.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0)
        return body;
    return text().toUtf8();
}

QString HttpClient::decode(const QByteArray &body, const QString &contentType)
{
    QByteArray charset;
    const QStringList parts = contentType.split(QLatin1Char(';'));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts.at(i).trimmed();
        if (part.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            QString name = part.mid(8).trimmed();
            if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                name = name.mid(1, name.size() - 2);
            charset = name.toLatin1();
        }
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
        bool ok = false;
        const QString text = decodeWithIconv(body, charset, &ok);
        if (ok)
            return text;
    }
    return QString::fromUtf8(body);
}

std::optional<QUrl> HttpClient::parseUrl(const QString &text, Error *error)
{
    auto bad = [&]() -> std::optional<QUrl> {
        if (error)
            *error = makeError(kURLErrorDomain, URLErrorBadURL, QStringLiteral("unsupported URL"));
        return std::nullopt;
    };
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return bad();
    }
    const QUrl url = QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return bad();
    return url;
}

HttpResponse HttpClient::get(const QString &url)
{
    return perform(url, nullptr, QByteArray());
}

QByteArray HttpClient::formBody(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body.append('&');
        body.append(QUrl::toPercentEncoding(name));
        body.append('=');
        body.append(QUrl::toPercentEncoding(value));
    }
    return body;
}

HttpResponse HttpClient::postForm(const QString &url, const QList<std::pair<QString, QString>> &fields)
{
    const QByteArray body = formBody(fields);
    return perform(url, &body, QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
}

void HttpClient::getAsync(const QString &urlText)
{
    const auto url = parseUrl(urlText);
    if (!url)
        return;
    ++backgroundPending;
    QMetaObject::invokeMethod(backgroundContext(), [url = *url] {
        QNetworkReply *reply = threadManager()->get(makeRequest(url));
        // Nobody reads the reply, but a server must not fill memory with it
        // or hold the thread.
        bound(reply, false);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
            --backgroundPending;
            reply->deleteLater();
        });
    }, Qt::QueuedConnection);
}

void HttpClient::setTransferTimeout(int milliseconds)
{
    timeoutMs.store(milliseconds);
}

int HttpClient::transferTimeout()
{
    return timeoutMs.load();
}

void HttpClient::setDeadline(int milliseconds)
{
    deadlineMs.store(milliseconds);
}

int HttpClient::deadline()
{
    return deadlineMs.load();
}

void HttpClient::setMaxReplyBytes(qint64 bytes)
{
    maxBytes.store(bytes);
}

qint64 HttpClient::maxReplyBytes()
{
    return maxBytes.load();
}

QString HttpClient::userAgent()
{
    const QVariantMap info = Bundle::infoDictionary();
    QString name = info.value(QStringLiteral("CFBundleDisplayName")).toString();
    if (name.isEmpty())
        name = info.value(QStringLiteral("CFBundleName")).toString();
    const QString shortVersion = info.value(QStringLiteral("CFBundleShortVersionString")).toString();
    const QString build = info.value(QStringLiteral("CFBundleVersion")).toString();
    QString version;
    if (shortVersion.isEmpty())
        version = build;
    else if (!build.isEmpty() && build != shortVersion)
        version = QStringLiteral("%1 rv:%2").arg(shortVersion, build);
    else
        version = shortVersion;
    return QStringLiteral("%1 %2 (%3; %4 %5; %6)")
        .arg(name, version, QSysInfo::currentCpuArchitecture(), QSysInfo::productType(),
             QSysInfo::productVersion(), QLocale::system().name());
}

int HttpClient::cookieCount()
{
    QMutexLocker locker(&cookieLock());
    return static_cast<int>(cookieStore().allCookies().size());
}

void HttpClient::clearCookies()
{
    QMutexLocker locker(&cookieLock());
    cookieStore().setAllCookies({});
}

} // namespace platform
