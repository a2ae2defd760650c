#pragma once

#include "common/HostileBodies.h"
#include "common/LocalHttpServer.h"

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUrlQuery>
#include <QVariantMap>
#include <memory>

namespace standin {

// The platform's API server for the demo and the tests, on 127.0.0.1 on its own
// thread. Every request key of the server URL table is served from the sample
// data; a request whose signature does not match is refused ("returnCode" "0"
// with a "msg"). Play addresses and recorded videos point at the RTSP base.
class PlatformServer {
public:
    struct Options {
        QString appKey = QStringLiteral("kelvora-demo");
        QString appSecret = QStringLiteral("6f1c2a9e5b7d4e3f");
        QString playerVersion = QStringLiteral("3.2.0");
        // A camera's play address: the base with "{camera}" replaced by the
        // camera's id (or its device and channel id); a base without "{camera}"
        // (one local clip, "rtsp://127.0.0.1:8554/clip") is every camera's
        // address. Recorded videos use "video-<id>" in the camera's place.
        QString rtspBase = QStringLiteral("rtsp://127.0.0.1:8554/live/{camera}");
        // Whether the version check names the sample's newer client; without it
        // the check names the client's own build, so no update is offered.
        bool offerUpdate = true;
        // A recorded video's address: the base with "{video}" replaced by the
        // video's name ("video-<id>"); empty: the camera base gives it.
        QString videoBase;
    };

    // How the next replies go wrong, for the tests.
    enum class Fault {
        None,
        Html,               // a proxy's HTML error page
        NumericReturnCode,  // "returnCode": 1 as a number
        RefusedWithoutMsg,  // "returnCode": "0" and no "msg"
        NoCharset,          // UTF-8 JSON, Content-Type without a charset
        GbkCharset,         // the same reply encoded in GBK, saying so
        SlowDrip,           // headers, then one byte now and then more after the drip interval
        Redirect,           // 302 to the same request under /moved
        EmptyPayload,       // a success without the payload key
        HugeReply,          // the bodies of HostileBodies: a length of 3 GB,
        EndlessReply,       // a chunked body that never ends,
        TrickleReply,       // one byte now and then, never ending
        FloodedList,        // a success whose list holds the flood's items (setFlood)
    };

    // One request as it arrived: its path after the signed part, and its query.
    struct Request {
        QString signature;
        QString timestamp;
        QString appKey;
        QString path;
        QList<std::pair<QString, QString>> query;  // decoded, in order
        QString rawQuery;
        QString userAgent;
        QString acceptEncoding;
        QString cookie;
        QString value(const QString &name) const;
        int count(const QString &name) const;
    };

    PlatformServer();
    explicit PlatformServer(Options options);
    ~PlatformServer();
    PlatformServer(const PlatformServer &) = delete;
    PlatformServer &operator=(const PlatformServer &) = delete;

    // Starts serving; port 0 takes a free one. Returns the port, 0 on failure.
    int start(int port = 0);
    void stop();
    int port() const { return port_; }
    QString baseUrl() const;

    // The server URL table that points here: URL_BASE, APP_KEY, APP_SECRET,
    // PLAYERVERSION and one entry per request key.
    QVariantMap urlTable() const;

    void setRtspBase(const QString &rtspBase);
    void setVideoBase(const QString &videoBase);
    // The play address the server gives for a camera key or a video.
    QString playAddress(const QString &camera) const;
    void setFault(Fault fault);
    // The items of Fault::FloodedList's list: the item text (one JSON value)
    // count times. The reply is made as it is sent, never held whole.
    void setFlood(const QByteArray &item, qint64 count);
    // The count of items whose flooded reply fills a body of the bytes given.
    static qint64 floodCountFilling(const QByteArray &item, qint64 bodyBytes);
    // The pause between the drips of Fault::SlowDrip, and how many drips.
    void setDrip(int intervalMs, int drips);

    // The hostile bodies sent: how many the client gave up on, and the trickle's pace.
    HostileBodies &hostile() { return hostile_; }

    // Every request the API received, in order; the play reports among them.
    QList<Request> requests() const;
    QList<Request> playReports() const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    HostileBodies hostile_;
    LocalHttpServer http_;
    int port_ = 0;
};

// Writes a property list of texts (the form of "ServerUrl.plist").
bool writeStringTable(const QString &path, const QVariantMap &table);

} // namespace standin
