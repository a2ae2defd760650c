#pragma once

#include "platform/foundation/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

namespace platform {

// What came back from one exchange. A transport failure (no connection, time-out,
// a broken transfer, a URL that is no URL) is an error of the URL-loading
// domain; an HTTP status of any value is a reply, not a failure.
struct HttpResponse {
    std::optional<Error> error;
    int statusCode = 0;
    QByteArray body;
    QString contentType;
    QUrl url;  // where the reply came from, after redirects

    // The body decoded in the character set that Content-Type names; UTF-8
    // (JSON's own rule) when it names none or one that is not known.
    QString text() const;
    // The body as UTF-8 (JSON's own encoding): as it came when Content-Type
    // names UTF-8 or no character set, else decoded from the one it names.
    QByteArray utf8Body() const;
};

// The URL loading system of the client. Every request: fails when no data has
// moved for the transfer time-out (10 s), when it has not ended by its
// deadline (60 s) and when its reply outgrows the reply limit (32 MB, far
// above any list the servers send; counted after gzip is undone), and is not
// retried; follows redirects; accepts gzip and deflate (inflated by
// BoundedReply, up to the limit); sends and stores cookies in one store shared by all threads;
// keeps connections alive; validates certificates for HTTPS; sends the
// client's User-Agent and Accept-Encoding and no other header of its own.
class HttpClient {
public:
    // Sends a GET for the URL text as it is (it is not escaped again) and waits
    // for the reply on the calling thread, which may be any thread.
    static HttpResponse get(const QString &url);

    // Starts a GET and returns at once; the reply and any failure are dropped.
    // The request runs on the client's own background thread.
    static void getAsync(const QString &url);

    // A synchronous POST of URL-encoded UTF-8 form data ("name=value&...";
    // content type "application/x-www-form-urlencoded; charset=utf-8").
    static HttpResponse postForm(const QString &url, const QList<std::pair<QString, QString>> &fields);

    // The body of such a POST, for those who want to see what is sent.
    static QByteArray formBody(const QList<std::pair<QString, QString>> &fields);

    // The "no data moved" time-out in milliseconds (10000); tests shorten it.
    static void setTransferTimeout(int milliseconds);
    static int transferTimeout();
    // The whole exchange's deadline in milliseconds: a server that sends a
    // byte now and then never trips the transfer time-out.
    static void setDeadline(int milliseconds);
    static int deadline();
    // The most reply body bytes a request takes (after gzip is undone).
    static void setMaxReplyBytes(qint64 bytes);
    static qint64 maxReplyBytes();

    // "<name> <version> (<model>; <system> <system version>; <locale>)"
    static QString userAgent();

    static QString decode(const QByteArray &body, const QString &contentType);

    // The URL text as the client takes it: no value, and a BadURL error, when
    // the text holds a space, a non-ASCII character or is no http(s) URL.
    static std::optional<QUrl> parseUrl(const QString &text, Error *error = nullptr);

    // The shared cookie store (for tests).
    static int cookieCount();
    static void clearCookies();
};

} // namespace platform
