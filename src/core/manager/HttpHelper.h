#pragma once

#include "core/entity/ActionInfo.h"
#include "core/entity/ActionPageInfo.h"
#include "core/entity/Area.h"
#include "core/entity/Varlo.h"
#include "core/entity/Version.h"
#include "core/entity/VideoInfo.h"
#include "platform/foundation/Error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <variant>

// The client of the platform's HTTP server: signs a request, sends it, checks
// the reply envelope and turns the payload into records. Make one per request,
// on the worker thread that runs it; after the request read `error`.
//
// Every placeholder value is query-escaped here, exactly once, as it goes into
// the URL: pass texts as the user typed them or the server sent them.
class HttpHelper {
public:
    using Text = std::optional<QString>;

    // The failure of this helper's request; set at most once, never cleared.
    std::optional<platform::Error> error;

    // The server URL table, read anew on every call.
    static QVariantMap loadDictionary();

    // The signed URL of a request, the request's own placeholders still open.
    QString loadUrlByKey(const QString &key);

    // The most items a list reply may hold, far above the cameras of any city:
    // a record takes about a kilobyte, so a reply of millions of tiny items
    // would hold gigabytes. A longer list is refused as an unreadable reply.
    // A reply past the limits of JsonTally is refused the same way, unparsed.
    static constexpr qsizetype kMaxListItems = 20000;

    // The list under the reply key, one record per item; empty on any failure.
    template <class Record>
    QList<Record> httpQuerylistByUrl(const QString &url, const QString &replyKey);
    // The record under the reply key; nothing on failure or when it is absent.
    template <class Record>
    std::optional<Record> httpQuerySingleByUrl(const QString &url, const QString &replyKey);
    // The whole reply object after the envelope check.
    std::optional<QJsonObject> queryByUrl(const QString &url);

    // ---- The requests -----------------------------------------------------------
    QList<Area> queryAreas();
    QList<Area> queryProvinces();
    QList<Area> queryCitysByProvicesCode(const Text &provinceCode);
    QList<Area> queryHaveDatasArea();
    QList<Area> queryHotArea();
    QList<ActionInfo> queryHomePageActionInfosByAreaCode(const Text &areaCode, const Text &typeCode);
    QList<ActionInfo> queryRecommendActionInfosByAreaCode(const Text &areaCode, const Text &typeCode);
    QList<ActionInfo> queryNormalActionInfosByAreaCode(const Text &areaCode, const Text &typeCode);
    std::optional<Version> versionCheck();
    // The event with the cameras of its page; nothing on error.
    std::optional<ActionPageInfo> queryActionPageInfo(const ActionInfo &actionInfo, const Text &cityCode);
    QList<VideoInfo> queryVideosByActionId(const Text &actionId);
    QList<Varlo> queryVarloByCityCode(const Text &cityCode, const Text &typeCode, const Text &name);
    // YES when the server accepts the login. The password never reaches the log.
    bool authenticationByUserName(const Text &userName, const Text &password, const Text &areaCode);
    QList<Varlo> queryVarloListByUserName(const Text &userName, const Text &password, const Text &areaCode);
    // The camera's play address, also copied into its rtspAddr; on error nothing,
    // and the camera is left as it was.
    Text getRtspUrlByVarloId(Varlo &varlo, const Text &areaCode, const Text &actionId, const Text &requestId,
                             const Text &requestOrigin, const Text &netType);
    std::optional<Varlo> queryVarloFromActionInfo(const ActionInfo &actionInfo, const Text &userId,
                                                  const Text &requestId);
    // Starts the play report and returns at once; its reply is not read.
    void playCallback(const Varlo &varlo, double playTimeSeconds, const QString &status,
                      const QString &subStatus, const Text &errorText);
    void recommendSubmit(const Text &text);
    QList<Varlo> queryTopViewBeans() { return {}; }
    Text getRtspUrlByTopViewBeanId(const Text &) { return std::nullopt; }

    // ---- URL building (public for tests) -----------------------------------------
    // A value for a "%@" (text, query-escaped) or a "%d" (integer) placeholder.
    using Value = std::variant<QString, qint64>;
    // Fills the format's "%@" and "%d" in order ("%%" is a percent sign); no
    // value when the count or kinds of the values do not match the format.
    static std::optional<QString> fillFormat(const QString &format, const QList<Value> &values);
    // The MD5 signature of secret, time and key, 32 uppercase hex digits.
    static QString signature(const QString &secret, const QString &timestamp, const QString &appKey);

private:
    struct Built {
        QString url;
        QString logged;
    };
    // The signed URL of the key filled with the values; the logged form shows
    // "******" for the value at maskIndex. Sets `error` when it cannot be built.
    std::optional<Built> build(const QString &key, const QList<Value> &values, int maskIndex = -1);
    std::optional<QJsonObject> exchange(const QString &url, const QString &logged);
    void fail(const platform::Error &e);
    void failWithMessage(const QString &message);
    // The failure of a reply that cannot be read, or holds more than it may;
    // the reason, when there is one, goes to the log.
    void failUnreadable(const QString &reason = QString());

    template <class Record>
    QList<Record> listFrom(const std::optional<QJsonObject> &reply, const QString &replyKey);
    template <class Record>
    std::optional<Record> singleFrom(const std::optional<QJsonObject> &reply, const QString &replyKey);
    template <class Record>
    QList<Record> listRequest(const QString &key, const QList<Value> &values, const QString &replyKey);
};

template <class Record>
QList<Record> HttpHelper::listFrom(const std::optional<QJsonObject> &reply, const QString &replyKey)
{
    QList<Record> records;
    if (!reply || replyKey.isEmpty())
        return records;
    const QJsonValue payload = reply->value(replyKey);
    if (!payload.isArray())
        return records;
    const QJsonArray items = payload.toArray();
    if (items.size() > kMaxListItems) {
        failUnreadable(QStringLiteral("A list of %1 items is longer than any the server sends").arg(items.size()));
        return records;
    }
    records.reserve(items.size());
    for (const QJsonValue &item : items) {
        // Anything but an object holds no record; read as one it would be a
        // blank row that stores a record with no code.
        if (item.isObject())
            records.append(Record::dic2Object(item.toObject()));
    }
    return records;
}

template <class Record>
std::optional<Record> HttpHelper::singleFrom(const std::optional<QJsonObject> &reply, const QString &replyKey)
{
    if (!reply || replyKey.isEmpty())
        return std::nullopt;
    const QJsonValue payload = reply->value(replyKey);
    if (!payload.isObject())
        return std::nullopt;
    return Record::dic2Object(payload.toObject());
}

template <class Record>
QList<Record> HttpHelper::httpQuerylistByUrl(const QString &url, const QString &replyKey)
{
    return listFrom<Record>(exchange(url, url), replyKey);
}

template <class Record>
std::optional<Record> HttpHelper::httpQuerySingleByUrl(const QString &url, const QString &replyKey)
{
    return singleFrom<Record>(exchange(url, url), replyKey);
}

template <class Record>
QList<Record> HttpHelper::listRequest(const QString &key, const QList<Value> &values, const QString &replyKey)
{
    const auto built = build(key, values);
    if (!built)
        return {};
    return listFrom<Record>(exchange(built->url, built->logged), replyKey);
}
