/*
 * Runs a local HTTP server that answers the platform's API from SampleData. Each API request
 * arrives as /varlo/api/<sign>/<timestamp>/<appKey>/<path>. The handler logs it, applies the
 * current Fault and checks the MD5 signature, then asks Impl::answer for the JSON, which it may
 * reshape or send slowly. Impl holds the options, fault settings and request log shared between
 * handler threads and the test's calls, all behind one mutex. Pictures are drawn under /img/, and
 * urlTable gives the client the matching URL table.
 */
#include "api/PlatformServer.h"

#include "common/HttpFields.h"

#include "api/SampleData.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTextStream>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <httplib.h>
#include <optional>

namespace standin {

namespace {

const char *const kJsonType = "application/json;charset=UTF-8";

// Segments arrive percent-encoded; decoding the bytes first and then reading UTF-8 keeps multibyte
// characters whole.
QString decodePart(const std::string &part)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray::fromStdString(part)));
}

// A picture for the sample's image addresses: a street scene in colours of
// the name's own, so each camera and event looks different and stays the same.
QByteArray samplePicture(const QString &name)
{
    const bool banner = name.startsWith(QLatin1String("action-"));
    const bool thumb = name.endsWith(QLatin1String("-thumb"));
    // Example: "action-3" draws 640×240 and "cam-1-thumb" 120×90; the thumb suffix wins even for
    // an action name. Anything else is 320×180.
    const QSize size = thumb ? QSize(120, 90) : banner ? QSize(640, 240) : QSize(320, 180);
    // Every colour and the sun's place come from this one hash, so the same name always draws the
    // same picture.
    const uint seed = qHash(name);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(int(seed % 360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(int((seed / 7) % 360), 60, 120));
    p.fillRect(image.rect(), sky);
    const double w = size.width();
    const double h = size.height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 180, 200));
    // The sun's centre falls between 0.2 and 0.79 of the width, set by seed % 60.
    p.drawEllipse(QPointF(w * (0.2 + (seed % 60) / 100.0), h * 0.25), h * 0.12, h * 0.12);
    p.setBrush(QColor(60, 60, 70));
    // A road narrowing toward the horizon, with four lane marks that grow wider and lower down it.
    p.drawPolygon(QPolygonF({QPointF(w * 0.42, h * 0.55), QPointF(w * 0.58, h * 0.55), QPointF(w, h), QPointF(0, h)}));
    p.setBrush(QColor(230, 230, 230));
    for (int i = 0; i < 4; ++i) {
        const double y = h * (0.6 + i * 0.1);
        p.drawRect(QRectF(w * 0.495 - i * 2, y, 4 + i * 4, h * 0.05));
    }
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as PNG in memory; these bytes are the HTTP body.
    image.save(&buffer, "PNG");
    return png;
}

QJsonObject envelope()
{
    // returnCode is a string here. Successful answers add their data beside these two keys.
    return QJsonObject{{"returnCode", "1"}, {"msg", "操作成功"}};
}

QJsonObject refusal(const QString &msg)
{
    return QJsonObject{{"returnCode", "0"}, {"msg", msg}};
}

} // namespace

// The first field with the name wins; an absent field and an empty one both give an empty string.
QString PlatformServer::Request::value(const QString &name) const
{
    for (const auto &[key, v] : query) {
        if (key == name)
            return v;
    }
    return QString();
}

// Lets a test see a name sent twice, which value() would hide.
int PlatformServer::Request::count(const QString &name) const
{
    int n = 0;
    for (const auto &field : query)
        n += field.first == name ? 1 : 0;
    return n;
}

struct PlatformServer::Impl {
    Options options;
    // Guards every member of Impl. The handler threads and the test's setters both take it.
    mutable QMutex mutex;
    Fault fault = Fault::None;
    // Defaults: 20 one-byte drips a second apart, and a flood of zero "{}" items.
    int dripIntervalMs = 1000;
    int drips = 20;
    QByteArray floodItem = "{}";
    qint64 floodCount = 0;
    QList<Request> requests;
    QString base;  // http://127.0.0.1:<port>

    QJsonObject withAddresses(QJsonObject o) const
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.value().isString() && it.value().toString().startsWith(QLatin1String("/img/")))
                it.value() = base + it.value().toString();
            else if (it.value().isObject())
                it.value() = withAddresses(it.value().toObject());
        }
        return o;
    }

    QJsonObject cameraObject(const SampleCamera &cam, bool withPlayAddress) const
    {
        QJsonObject o = withAddresses(cam.object);
        if (withPlayAddress)
            o.insert("rtspAddr", cam.playFault == SampleCamera::PlayFault::Missing ? missingAddress(cam.key)
                                                                                   : playAddress(cam.key));
        return o;
    }

    QString playAddress(const QString &key) const
    {
        QString address = options.rtspBase;
        return address.replace(QLatin1String("{camera}"), key);
    }

    QString videoAddress(const QString &video) const
    {
        // Without a video base, recordings use the live pattern with the video's name as the
        // camera.
        if (options.videoBase.isEmpty())
            return playAddress(video);
        QString address = options.videoBase;
        return address.replace(QLatin1String("{video}"), video);
    }

    // On the same RTSP server as the working streams, under a path it does not serve.
    QString missingAddress(const QString &key) const
    {
        QUrl url(playAddress(key));
        url.setPath(QStringLiteral("/offline/") + key);
        url.setQuery(QString());
        return url.toString();
    }

    QJsonArray cameras(const std::function<bool(const SampleCamera &)> &keep) const
    {
        QJsonArray list;
        // Keeps SampleData's order; list entries never carry a play address.
        for (const SampleCamera &cam : SampleData::instance().cameras) {
            if (keep(cam))
                list.append(cameraObject(cam, false));
        }
        return list;
    }

    QJsonObject answer(const QString &path, const Request &r) const;
};

QJsonObject PlatformServer::Impl::answer(const QString &path, const Request &r) const
{
    const SampleData &data = SampleData::instance();
    QJsonObject reply = envelope();
    if (path == QLatin1String("/area/all")) {
        // Provinces first, then every city.
        QJsonArray all = data.provinces;
        for (const QJsonValue &city : data.cities)
            all.append(city);
        reply.insert("areas", all);
    } else if (path == QLatin1String("/area/provinces")) {
        reply.insert("areas", data.provinces);
    } else if (path == QLatin1String("/area/citys")) {
        QJsonArray list;
        for (const QJsonValue &city : data.cities) {
            // A request without provinceCode matches only cities whose parentCode is empty or
            // missing.
            if (city.toObject().value("parentCode").toString() == r.value("provinceCode"))
                list.append(city);
        }
        reply.insert("areas", list);
    } else if (path == QLatin1String("/area/havedatas") || path == QLatin1String("/area/hot")) {
        reply.insert("areas", data.cities);
    } else if (path.startsWith(QLatin1String("/action/")) && path.size() > 8
               && (path == QLatin1String("/action/homepage") || path == QLatin1String("/action/recommend")
                   || path == QLatin1String("/action/normal"))) {
        // The segment after "/action/" is the placement, e.g. "recommend". Events match on city
        // and placement only; typeCode is not read.
        const QString placement = path.mid(8);
        QJsonArray list;
        for (const SampleEvent &ev : data.events) {
            if (ev.cityId == r.value("areaCode") && ev.placement == placement)
                list.append(withAddresses(ev.object));
        }
        reply.insert("actions", list);
    } else if (path == QLatin1String("/version/check")) {
        QJsonObject version = data.version;
        // Without an update offer nversion is 9, which VersionPrompt's isNewer does not count as
        // newer than build 9.
        if (!options.offerUpdate)
            version.insert("nversion", 9);
        reply.insert("clientVersion", version);
    } else if (path == QLatin1String("/action/page")) {
        const SampleEvent *ev = data.event(r.value("actionId"));
        // An unknown event is refused rather than answered with an empty list.
        if (!ev)
            return refusal(QStringLiteral("活动不存在"));
        reply.insert("varlos", cameras([&](const SampleCamera &c) { return ev->cameraKeys.contains(c.key); }));
    } else if (path == QLatin1String("/action/videos")) {
        QJsonArray videos;
        for (const QJsonValue &video : data.videosOf(r.value("actionId"), [this](const QString &video) {
                 return videoAddress(video);
             }))
            videos.append(withAddresses(video.toObject()));
        reply.insert("videos", videos);
    } else if (path == QLatin1String("/varlo/list")) {
        const QString city = r.value("cityCode");
        const QString type = r.value("typeCode");
        const QString name = r.value("name");
        reply.insert("varlos", cameras([&](const SampleCamera &c) {
                         // Member-only cameras never appear in this list. An empty type or name
                         // matches every camera, and the name matches as a substring.
                         return !c.memberOnly && c.cityId == city && (type.isEmpty() || c.typeCode == type)
                                && (name.isEmpty() || c.name.contains(name));
                     }));
    } else if (path == QLatin1String("/user/auth") || path == QLatin1String("/user/varlos")) {
        const SampleData::Member *member = nullptr;
        for (const auto &m : data.members) {
            // All three fields must match; when several members match, the last one is used.
            if (m.userName == r.value("userName") && m.password == r.value("password")
                && m.areaCode == r.value("areaCode"))
                member = &m;
        }
        if (!member)
            return refusal(QStringLiteral("用户名或密码错误"));
        if (path == QLatin1String("/user/varlos"))
            reply.insert("varlos",
                         cameras([&](const SampleCamera &c) { return member->cameraKeys.contains(c.key); }));
    } else if (path == QLatin1String("/varlo/play")) {
        // varloId takes precedence; puidAndChannelno is read only when varloId is empty.
        const QString key = r.value("varloId").isEmpty() ? r.value("puidAndChannelno") : r.value("varloId");
        const SampleCamera *cam = data.camera(key);
        if (!cam)
            return refusal(QStringLiteral("监控点不存在或已下线"));
        // A Refused camera exists but answers with a refusal message.
        if (cam->playFault == SampleCamera::PlayFault::Refused)
            return refusal(QStringLiteral("该监控点暂时无法观看"));
        reply.insert("varlo", cameraObject(*cam, true));
    } else if (path == QLatin1String("/action/varlo")) {
        const SampleEvent *ev = data.event(r.value("actionId"));
        if (!ev || ev->cameraKeys.isEmpty())
            return refusal(QStringLiteral("活动不存在"));
        // The event's first camera is the one that plays.
        reply.insert("varlo", cameraObject(*data.camera(ev->cameraKeys.first()), true));
    } else if (path == QLatin1String("/varlo/playback") || path == QLatin1String("/user/recommend")) {
        // Recorded; nothing to send back.
    } else {
        // Unknown paths get a refusal, not an empty success.
        return refusal(QStringLiteral("未知的请求"));
    }
    return reply;
}

PlatformServer::PlatformServer() : PlatformServer(Options{}) {}

PlatformServer::PlatformServer(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
}

PlatformServer::~PlatformServer()
{
    stop();
}

QString PlatformServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

namespace {

// The key of the reply's list; empty when it has none.
QString listKey(const QJsonObject &reply)
{
    // Returns the first array-valued member in the object's key order. Replies built by answer
    // hold at most one array.
    for (auto it = reply.begin(); it != reply.end(); ++it)
        if (it.value().isArray())
            return it.key();
    return QString();
}

QByteArray floodPrefix(const QString &key)
{
    // The same envelope as a success, built as raw bytes so the list after it can be streamed.
    return R"({"returnCode":"1","msg":"ok",")" + key.toUtf8() + R"(":[)";
}

const QByteArray kFloodSuffix = "]}";

// Sends the success with `count` copies of the item under the key, made piece
// by piece as the client takes them.
void serveFlood(httplib::Response &res, const QString &key, const QByteArray &item, qint64 count)
{
    const QByteArray prefix = floodPrefix(key);
    // count items need count − 1 commas. Example: item "{}" with count 3 gives prefix + 6 + 2 + 2
    // bytes, and the body is the prefix followed by "{},{},{}]}".
    const qint64 length = prefix.size() + count * item.size() + std::max<qint64>(0, count - 1) + kFloodSuffix.size();
    // A piece is whole items (each after a comma but the first), so an offset
    // past the prefix tells how many items went before.
    const QByteArray unit = "," + item;
    static constexpr qint64 kItemsPerPiece = 4096;
    res.set_content_provider(
        size_t(length), kJsonType, [prefix, unit, count](size_t offset, size_t, httplib::DataSink &sink) {
            // The first piece is the prefix with the first item, whose comma is left off.
            if (offset == 0) {
                QByteArray first = prefix;
                if (count > 0)
                    first += unit.mid(1);
                return sink.write(first.constData(), size_t(first.size()));
            }
            // offset is what the client has already taken. In the example, after the first piece
            // the offset is P+2, so (2−2)/3+1 = 1 item has gone and 2 more units follow. At P+8,
            // (8−2)/3+1 = 3 reaches count, and the suffix goes out. With count 0 the first piece
            // is the prefix alone, the next offset yields 1, and the suffix follows at once.
            const qint64 sent = (qint64(offset) - prefix.size() - (unit.size() - 1)) / unit.size() + 1;
            if (sent >= count)
                return sink.write(kFloodSuffix.constData(), size_t(kFloodSuffix.size()));
            // At most 4096 items per piece keeps each write bounded, whatever the count.
            const QByteArray piece = unit.repeated(qsizetype(std::min(kItemsPerPiece, count - sent)));
            return sink.write(piece.constData(), size_t(piece.size()));
        });
}

std::optional<HostileBodies::Kind> hostileKind(PlatformServer::Fault fault)
{
    // Only these three faults are handed to HostileBodies; the others are shaped in the handler.
    switch (fault) {
    case PlatformServer::Fault::HugeReply: return HostileBodies::Kind::Huge;
    case PlatformServer::Fault::EndlessReply: return HostileBodies::Kind::Endless;
    case PlatformServer::Fault::TrickleReply: return HostileBodies::Kind::Trickle;
    default: return std::nullopt;
    }
}

} // namespace

int PlatformServer::start(int port)
{
    // A second start stops the running server before a new one is set up.
    stop();
    httplib::Server &server = http_.reset();
    hostile_.resume();
    // The handlers hold raw pointers into this object, so the server has to stop before the object
    // goes; the destructor calls stop for that.
    Impl *impl = d.get();
    HostileBodies *hostile = &hostile_;

    auto handler = [impl, hostile](const httplib::Request &req, httplib::Response &res) {
        // Route groups: 1 is the optional /moved, 2 the signature, 3 the timestamp, 4 the app key
        // and 5 the API path.
        const bool moved = !req.matches[1].str().empty();
        const QString sign = QString::fromStdString(req.matches[2].str());
        const QString timestamp = QString::fromStdString(req.matches[3].str());
        const QString appKey = decodePart(req.matches[4].str());
        const QString path = QString::fromStdString(req.matches[5].str());
        const size_t q = req.target.find('?');
        Request record;
        record.signature = sign;
        record.timestamp = timestamp;
        record.appKey = appKey;
        record.path = path;
        record.rawQuery = q == std::string::npos ? QString() : QString::fromStdString(req.target.substr(q + 1));
        // The query is kept both raw and split into fields; value() and count() search the fields.
        record.query = decodeFields(QByteArray::fromStdString(q == std::string::npos ? std::string() : req.target.substr(q + 1)), false);
        record.userAgent = QString::fromStdString(req.get_header_value("User-Agent"));
        record.acceptEncoding = QString::fromStdString(req.get_header_value("Accept-Encoding"));
        record.cookie = QString::fromStdString(req.get_header_value("Cookie"));

        Fault fault;
        int dripInterval;
        int drips;
        QByteArray floodItem;
        qint64 floodCount;
        {
            QMutexLocker locker(&impl->mutex);
            // Every request is logged before any fault applies, redirected and hostile ones
            // included. The fault settings are copied under the lock, so a test changing them
            // mid-request cannot mix two settings in one reply.
            impl->requests.append(record);
            fault = impl->fault;
            dripInterval = impl->dripIntervalMs;
            drips = impl->drips;
            floodItem = impl->floodItem;
            floodCount = impl->floodCount;
        }
        // The redirect target starts with /moved, which the route's first group matches. The
        // client's follow-up therefore gets a normal answer under the same fault.
        if (fault == Fault::Redirect && !moved) {
            res.set_redirect("/moved" + req.target, 302);
            return;
        }
        // Every reply past the redirect sets the same session cookie.
        res.set_header("Set-Cookie", "JSESSIONID=standin-session; Path=/");
        if (const auto kind = hostileKind(fault)) {
            hostile->serve(*kind, res, kJsonType);
            return;
        }

        // The expected sign is the uppercase hex MD5 of secret, timestamp, app key and secret
        // joined in that order.
        const QByteArray expected =
            QCryptographicHash::hash((impl->options.appSecret + timestamp + appKey + impl->options.appSecret).toUtf8(),
                                     QCryptographicHash::Md5)
                .toHex()
                .toUpper();
        QJsonObject reply;
        // A bad key or sign gets a refusal, which the fault's reshaping below still applies to.
        if (appKey != impl->options.appKey || sign.toLatin1() != expected) {
            reply = refusal(QStringLiteral("签名验证失败"));
        } else {
            // Answers are quick; taking them one at a time keeps the options
            // a test changes from under them.
            QMutexLocker locker(&impl->mutex);
            reply = impl->answer(path, record);
        }

        switch (fault) {
        case Fault::Html:
            // Html replaces any reply with a gateway error page.
            res.set_content("<html><head><title>502 Bad Gateway</title></head><body>代理服务器错误</body></html>",
                            "text/html;charset=UTF-8");
            return;
        case Fault::NumericReturnCode:
            // returnCode becomes the number 1 and msg disappears, leaving the data in place.
            reply.insert("returnCode", 1);
            reply.remove("msg");
            break;
        case Fault::RefusedWithoutMsg:
            reply = QJsonObject{{"returnCode", "0"}};
            break;
        case Fault::EmptyPayload:
            // The success envelope stays, but the data is dropped.
            reply = envelope();
            break;
        case Fault::FloodedList:
            // A reply with no list, such as a refusal, is sent as usual.
            if (const QString key = listKey(reply); !key.isEmpty()) {
                serveFlood(res, key, floodItem, floodCount);
                return;
            }
            break;
        default: break;
        }
        const QByteArray body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
        if (fault == Fault::NoCharset) {
            res.set_content(body.toStdString(), "application/json");
        } else if (fault == Fault::GbkCharset) {
            // The same JSON, re-encoded by toGbk and labelled GBK.
            res.set_content(toGbk(body).toStdString(), "application/json; charset=GBK");
        } else if (fault == Fault::SlowDrip) {
            // Each drip is one byte of leading blank, so the reply stays valid
            // JSON if the client waits for all of it.
            const std::string payload = std::string(static_cast<size_t>(drips), ' ') + body.toStdString();
            // Example: with 20 drips at 1000 ms the first blank goes at once and each of the next
            // 19 after a second's sleep. The rest then goes in one write, about 19 s in all.
            res.set_content_provider(
                payload.size(), kJsonType,
                [payload, dripInterval, drips](size_t offset, size_t, httplib::DataSink &sink) {
                    if (offset < static_cast<size_t>(drips)) {
                        if (offset > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(dripInterval));
                        return sink.write(payload.data() + offset, 1);
                    }
                    return sink.write(payload.data() + offset, payload.size() - offset);
                });
        } else {
            res.set_content(body.toStdString(), kJsonType);
        }
    };
    // Signature, timestamp and app key may each be empty; the API path must begin with a slash.
    server.Get(R"((/moved)?/varlo/api/([^/]*)/([^/]*)/([^/]*)(/[^?]*))", handler);
    // A form posted here (a feedback a test points at this server) gets the
    // hostile body of the fault, or nothing.
    server.Post(R"(/hostile/.*)", [impl, hostile](const httplib::Request &, httplib::Response &res) {
        Fault fault;
        {
            QMutexLocker locker(&impl->mutex);
            fault = impl->fault;
        }
        // Without a hostile fault the post gets a 404.
        if (const auto kind = hostileKind(fault))
            hostile->serve(*kind, res, kJsonType);
        else
            res.status = 404;
    });
    // Only names of letters, digits, '_' and '-' are drawn; other names match no route.
    server.Get(R"(/img/([A-Za-z0-9_-]+)\.png)", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(samplePicture(QString::fromStdString(req.matches[1].str())).toStdString(), "image/png");
    });

    port_ = http_.listen(port);
    // listen gives 0 when the server did not start; base is then left as it was.
    if (port_ == 0)
        return 0;
    {
        QMutexLocker locker(&d->mutex);
        // Set only once the port is known; image addresses use it from here on.
        d->base = baseUrl();
    }
    return port_;
}

void PlatformServer::stop()
{
    hostile_.stop();
    http_.stop();
}

QVariantMap PlatformServer::urlTable() const
{
    QVariantMap t;
    // URL_BASE ends in three %@ for signature, timestamp and app key, in the order the route reads
    // them.
    t.insert("URL_BASE", baseUrl() + QStringLiteral("/varlo/api/%@/%@/%@"));
    t.insert("APP_KEY", d->options.appKey);
    t.insert("APP_SECRET", d->options.appSecret);
    t.insert("PLAYERVERSION", d->options.playerVersion);
    t.insert("URL_AREA", "/area/all");
    t.insert("URL_PROVINCE", "/area/provinces");
    t.insert("URL_CITYS", "/area/citys?provinceCode=%@");
    t.insert("URL_AREA_HAVEDATAS", "/area/havedatas");
    t.insert("URL_HOTAREA", "/area/hot");
    t.insert("URL_ACTION_LIST_HOMEPAGE", "/action/homepage?areaCode=%@&typeCode=%@");
    t.insert("URL_ACTION_LIST_RECOMMEND", "/action/recommend?areaCode=%@&typeCode=%@");
    t.insert("URL_ACTION_LIST_NORMAL", "/action/normal?areaCode=%@&typeCode=%@");
    t.insert("URL_VERSION", "/version/check?clientType=1");
    t.insert("URL_ACTION_PAGE", "/action/page?actionId=%@&cityCode=%@");
    t.insert("URL_ACTION_VIDEO", "/action/videos?actionId=%@");
    t.insert("URL_VARLO_LIST", "/varlo/list?cityCode=%@&typeCode=%@&name=%@");
    t.insert("URL_USER_AUTHOR", "/user/auth?areaCode=%@&userName=%@&password=%@");
    t.insert("URL_USER_VARLOLIST", "/user/varlos?areaCode=%@&userName=%@&password=%@");
    t.insert("URL_VARLO_PLAY",
             "/varlo/play?varloId=%@&requestId=%@&streamType=%@&imsi=%@&provinceCode=%@&cityCode=%@"
             "&areaFlag=%@&userId=%@&puidAndChannelno=%@&areaCode=%@&origin=%@&ptzFlag=%@&actionId=%@"
             "&typeCode=%@&netType=%@&playerVersion=%@");
    t.insert("URL_ACTION_VARLO",
             "/action/varlo?actionId=%@&requestId=%@&streamType=%@&imsi=%@&provinceCode=%@&cityCode=%@"
             "&flag=%@&extra=%@");
    t.insert("URL_PLAY_CALLBACK",
             "/varlo/playback?varloId=%@&requestId=%@&status=%@&subStatus=%@&playTime=%d&errorMsg=%@");
    t.insert("URL_USER_RECOMMEND", "/user/recommend?imsi=%@&content=%@");
    // The host of the client's download link that sharing by SMS sends.
    t.insert("DOWNLOAD_HOST", QStringLiteral("127.0.0.1:%1").arg(port_));
    return t;
}

void PlatformServer::setRtspBase(const QString &rtspBase)
{
    QMutexLocker locker(&d->mutex);
    // Play answers after this use the new base; an answer in progress holds the same lock.
    d->options.rtspBase = rtspBase;
}

void PlatformServer::setVideoBase(const QString &videoBase)
{
    QMutexLocker locker(&d->mutex);
    d->options.videoBase = videoBase;
}

QString PlatformServer::playAddress(const QString &camera) const
{
    QMutexLocker locker(&d->mutex);
    return d->playAddress(camera);
}

void PlatformServer::setFault(Fault fault)
{
    QMutexLocker locker(&d->mutex);
    d->fault = fault;
}

void PlatformServer::setFlood(const QByteArray &item, qint64 count)
{
    QMutexLocker locker(&d->mutex);
    // The handler copies both per request, so a change takes effect from the next reply.
    d->floodItem = item;
    d->floodCount = count;
}

qint64 PlatformServer::floodCountFilling(const QByteArray &item, qint64 bodyBytes)
{
    // The longest list key ("actions") sets the frame every reply fits in.
    const qint64 frame = floodPrefix(QStringLiteral("actions")).size() + kFloodSuffix.size();
    // A body of n items takes frame + n·(size+1) − 1 bytes, so the largest count that fits is
    // (bodyBytes − frame + 1) / (size + 1). Example: the frame is 42 bytes, so bodyBytes 1000 with
    // item "{}" gives 959/3 = 319 items, a 998-byte body. Replies with a shorter key come out a
    // few bytes smaller.
    return std::max<qint64>(0, (bodyBytes - frame + 1) / (item.size() + 1));
}

void PlatformServer::setDrip(int intervalMs, int drips)
{
    QMutexLocker locker(&d->mutex);
    d->dripIntervalMs = intervalMs;
    d->drips = drips;
}

QList<PlatformServer::Request> PlatformServer::requests() const
{
    QMutexLocker locker(&d->mutex);
    // A list of its own, copied under the lock: a shared one would let the
    // server's next append reuse the buffer the caller still reads, and Qt
    // tells the two apart by a relaxed count that orders nothing.
    QList<Request> copy;
    copy.reserve(d->requests.size());
    for (const Request &r : d->requests)
        copy.append(r);
    return copy;
}

QList<PlatformServer::Request> PlatformServer::playReports() const
{
    QList<Request> reports;
    // Play reports in arrival order, taken from the locked copy of the log.
    for (const Request &r : requests()) {
        if (r.path == QLatin1String("/varlo/playback"))
            reports.append(r);
    }
    return reports;
}

void PlatformServer::clearRequests()
{
    QMutexLocker locker(&d->mutex);
    // Later calls to requests() see only what arrives after this.
    d->requests.clear();
}

bool writeStringTable(const QString &path, const QVariantMap &table)
{
    // Escapes the three characters that break XML text; values sit between tags, so quotes need no
    // escaping.
    auto escape = [](QString s) {
        return s.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    };
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n");
    // QVariantMap iterates in key order, so the keys come out sorted; each value is written in its
    // string form.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        xml += QStringLiteral("\t<key>%1</key>\n\t<string>%2</string>\n")
                   .arg(escape(it.key()), escape(it.value().toString()));
    xml += QStringLiteral("</dict>\n</plist>\n");
    // Written whole or not at all: a reader never sees half a table.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(xml.toUtf8());
    // false when the file cannot be opened or the commit fails; on failure any existing file is
    // left as it was.
    return file.commit();
}

} // namespace standin
