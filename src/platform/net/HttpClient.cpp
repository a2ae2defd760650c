#include "platform/net/HttpClient.h"

#include "platform/net/BoundedReply.h"
#include "platform/net/WorkerContext.h"

#include "platform/foundation/Bundle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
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
#include <deque>
#include <iconv.h>
#include <memory>
#include <mutex>

namespace platform {

namespace {

std::atomic<int> timeoutMs{10000};
std::atomic<int> deadlineMs{60000};
std::atomic<qint64> maxBytes{qint64(32) * 1024 * 1024};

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
    boundRequest(request);
    return request;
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
    const std::shared_ptr<ReplyIntake> intake = boundReply(reply, {maxBytes.load(), deadlineMs.load(), true});
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    response = finishedResponse(reply, *intake);
    delete reply;
    return response;
}

// Requests handed to the background thread and not yet finished.
std::atomic<int> backgroundPending{0};
// How long the application's end waits for them (a play report sent as the
// client quits).
constexpr int kQuitWaitMs = 1000;

// The addresses getAsync hands to the background thread. They wait here,
// under this lock, and Qt's queue carries only a plain event made and read
// inside Qt: the hand-off is then ordered by a lock ThreadSanitizer sees (Qt's
// own locks wait on futexes, which it does not).
struct AsyncQueue {
    std::mutex mutex;
    std::deque<QUrl> urls;
};

AsyncQueue &asyncQueue()
{
    static AsyncQueue *const queue = new AsyncQueue;  // outlives the thread
    return *queue;
}

const QEvent::Type kStartRequests = QEvent::Type(QEvent::registerEventType());

// On the background thread: starts the requests queued so far, without
// reading the event that woke it.
class BackgroundStarter : public QObject {
protected:
    void customEvent(QEvent *) override
    {
        std::deque<QUrl> urls;
        {
            AsyncQueue &queue = asyncQueue();
            std::lock_guard lock(queue.mutex);
            urls.swap(queue.urls);
        }
        for (const QUrl &url : urls) {
            QNetworkReply *reply = threadManager()->get(makeRequest(url));
            // Nobody reads the reply, but a server must not fill memory with
            // it or hold the thread.
            boundReply(reply, {maxBytes.load(), deadlineMs.load(), false});
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
                --backgroundPending;
                reply->deleteLater();
            });
        }
    }
};

// The thread that runs the requests nobody waits for.
QObject *backgroundContext()
{
    // The requests still on their way get a short while at the end of the
    // application; then the thread ends, which takes its manager with it.
    static QObject *context = startWorkerContext(
        QStringLiteral("HttpClient background"),
        [] {
            QDeadlineTimer deadline(kQuitWaitMs);
            while (backgroundPending.load() > 0 && !deadline.hasExpired())
                QThread::msleep(5);
        },
        new BackgroundStarter);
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
    QObject *context = backgroundContext();
    AsyncQueue &queue = asyncQueue();
    std::lock_guard lock(queue.mutex);
    queue.urls.push_back(*url);
    QCoreApplication::postEvent(context, new QEvent(kStartRequests));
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
