/*
 * Turns each server request into a signed GET URL, sends it and hands back the records from the
 * reply. A request method passes a table key and its placeholder values to build. build reads the
 * server URL table, signs a fresh timestamp and fills both the base and the request format.
 * exchange then fetches the URL, refuses oversized or unparsable bodies and checks the returnCode
 * envelope. listFrom or singleFrom reads the payload under a reply key. Every step reports failure
 * through fail, which keeps only the first error in `error`.
 */
#include "core/manager/HttpHelper.h"

#include "core/manager/CoreManager.h"
#include "core/utils/JsonTally.h"
#include "core/utils/UITools.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/net/HttpClient.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace {

// These are the domain and userInfo key of errors made by failWithMessage; the text meant for the
// user travels under kMessageKey.
const QString kMyType = QStringLiteral("ERROR_MYTYPE");
const QString kMessageKey = QStringLiteral("ERROR_MESSAGE");
// This is the general text for a refusal whose reply brings no reason of its own.
const QString kRefusedText = QStringLiteral("服务器连接异常，请稍候再试!");
// This is the text shown for a reply that cannot be parsed or is too large; the detail goes only
// to the log.
const QString kUnreadableText = QStringLiteral("远程服务器交互失败，请稍候重试");
const QString kPasswordMask = QStringLiteral("******");

// An absent text becomes an empty value, so the placeholder is still filled and fillFormat's count
// check holds. The server cannot tell absent from empty.
QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

// Returns "3" while high video mode is on, otherwise "2". It fills a placeholder of the play
// requests.
QString streamType()
{
    return CoreManager::videoHighMode() ? QStringLiteral("3") : QStringLiteral("2");
}

} // namespace

QVariantMap HttpHelper::loadDictionary()
{
    return platform::Bundle::serverUrlTable();
}

QString HttpHelper::signature(const QString &secret, const QString &timestamp, const QString &appKey)
{
    // The secret wraps both ends of the text. For secret "s", timestamp "T" and key "k", the MD5
    // is taken over the UTF-8 of "sTks" and written as uppercase hex.
    const QByteArray text = (secret + timestamp + appKey + secret).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper());
}

std::optional<QString> HttpHelper::fillFormat(const QString &format, const QList<Value> &values)
{
    // A single pass copies characters, and `next` counts how many values have been used. For
    // "a=%@&n=%d" with {"x y", 5}, the result is "a=", then the escaped "x y", then "&n=5".
    QString out;
    out.reserve(format.size() + 64);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A lone '%' at the very end is copied as is.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out.append(c);
            continue;
        }
        const QChar kind = format.at(i + 1);
        // "%%" gives one '%' and uses no value.
        if (kind == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            ++i;
        } else if (kind == QLatin1Char('@')) {
            // A value of the wrong kind, such as an integer for "%@", yields nothing rather than
            // being converted.
            if (next >= values.size() || !std::holds_alternative<QString>(values.at(next)))
                return std::nullopt;
            out.append(UITools::getQueryUtfString(std::get<QString>(values.at(next++))));
            ++i;
        } else if (kind == QLatin1Char('d')) {
            if (next >= values.size() || !std::holds_alternative<qint64>(values.at(next)))
                return std::nullopt;
            out.append(QString::number(std::get<qint64>(values.at(next++))));
            ++i;
        } else {
            // Any other percent sign is part of the URL text (an escape the
            // table itself holds).
            out.append(c);
        }
    }
    // Leftover values also fail the fill. For example, three values given to a format with two
    // placeholders yield nothing.
    if (next != values.size())
        return std::nullopt;
    return out;
}

void HttpHelper::fail(const platform::Error &e)
{
    // The first failure wins. A later one, such as a parse failure after a network error, cannot
    // hide the cause the caller sees.
    if (!error)
        error = e;
}

void HttpHelper::failWithMessage(const QString &message)
{
    platform::Error e{kMyType, 1, {}};
    e.userInfo.insert(kMessageKey, message);
    fail(e);
}

void HttpHelper::failUnreadable(const QString &reason)
{
    if (!reason.isEmpty())
        platform::Log::write(reason);
    failWithMessage(kUnreadableText);
}

QString HttpHelper::loadUrlByKey(const QString &key)
{
    const QVariantMap table = loadDictionary();
    const QString appKey = table.value(QStringLiteral("APP_KEY")).toString();
    const QString secret = table.value(QStringLiteral("APP_SECRET")).toString();
    // One timestamp is taken and used in both the signature and the URL, so the two agree.
    const QString timestamp = UITools::myDate(QStringLiteral("yyyyMMddHHmmss"), 0);
    // If the base cannot be filled it becomes empty, and the URL is just the raw request format.
    // The whole signed URL goes to the log.
    const QString base = fillFormat(table.value(QStringLiteral("URL_BASE")).toString(),
                                    {signature(secret, timestamp, appKey), timestamp, appKey})
                             .value_or(QString());
    const QString url = base + table.value(key).toString();
    platform::Log::write(QStringLiteral("==%1==").arg(url));
    return url;
}

std::optional<HttpHelper::Built> HttpHelper::build(const QString &key, const QList<Value> &values, int maskIndex)
{
    // The signed start is filled apart from the request's own part, so that no
    // value of one can be taken for a placeholder of the other.
    const QVariantMap table = loadDictionary();
    const QString appKey = table.value(QStringLiteral("APP_KEY")).toString();
    const QString secret = table.value(QStringLiteral("APP_SECRET")).toString();
    const QString timestamp = UITools::myDate(QStringLiteral("yyyyMMddHHmmss"), 0);
    const QString baseFormat = table.value(QStringLiteral("URL_BASE")).toString();
    const QString requestFormat = table.value(key).toString();
    // URL_BASE must hold exactly three "%@" placeholders, in the order signature, timestamp, app
    // key.
    const auto base = fillFormat(baseFormat, {signature(secret, timestamp, appKey), timestamp, appKey});
    // This logs before any check, and shows the request format rather than its values, so no value
    // (a password included) reaches the log here.
    platform::Log::write(QStringLiteral("==%1==").arg(base.value_or(baseFormat) + requestFormat));

    const auto rest = fillFormat(requestFormat, values);
    // Any of these conditions gives a bad-URL error naming the key: a missing base, a missing key,
    // or a base or request whose values do not match its placeholders.
    if (baseFormat.isEmpty() || !table.contains(key) || !base || !rest) {
        fail(platform::makeError(platform::kURLErrorDomain, platform::URLErrorBadURL,
                                 QStringLiteral("The server URL table has no usable URL for %1").arg(key)));
        return std::nullopt;
    }
    Built built{*base + *rest, QString()};
    // An out-of-range maskIndex, such as the default -1, logs the URL unchanged. With values
    // {area, user, password} and maskIndex 2, the logged URL shows the user name but "******" for
    // the password.
    if (maskIndex >= 0 && maskIndex < values.size()) {
        // The marker passes the escaping unchanged and is then shown as asterisks.
        const QString marker = QStringLiteral("__masked_value__");
        QList<Value> masked = values;
        masked[maskIndex] = marker;
        built.logged = *base + fillFormat(requestFormat, masked).value_or(QString()).replace(marker, kPasswordMask);
    } else {
        built.logged = built.url;
    }
    return built;
}

std::optional<QJsonObject> HttpHelper::exchange(const QString &url, const QString &logged)
{
    platform::Log::write(QStringLiteral("----|%1|----").arg(logged));
    // A network failure stores the client's own error unchanged.
    const platform::HttpResponse response = platform::HttpClient::get(url);
    if (response.error) {
        fail(*response.error);
        return std::nullopt;
    }
    const QByteArray body = response.utf8Body();
    // The body's objects, lists and values are counted before parsing, so an oversized reply is
    // refused before QJsonDocument builds it.
    const JsonTally tally = tallyJson(body);
    if (!tally.withinReplyLimits()) {
        failUnreadable(QStringLiteral("A reply of %1 objects and lists and %2 values is more than any the server sends")
                           .arg(tally.containers)
                           .arg(tally.entries));
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Broken JSON, or a top-level array or scalar, counts as an unreadable reply.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        failUnreadable();
        return std::nullopt;
    }
    QJsonObject reply = document.object();
    const QJsonValue returnCode = reply.value(QLatin1StringView("returnCode"));
    // The code must be the string "1". A numeric 1 or a missing returnCode is treated as a
    // refusal.
    if (!returnCode.isString() || returnCode.toString() != QLatin1String("1")) {
        // A refusal always carries a text to show; an empty or missing reason
        // gets the general one.
        const QJsonValue msg = reply.value(QLatin1StringView("msg"));
        const QString reason = msg.isString() ? msg.toString() : QString();
        failWithMessage(reason.isEmpty() ? kRefusedText : reason);
        return std::nullopt;
    }
    return reply;
}

std::optional<QJsonObject> HttpHelper::queryByUrl(const QString &url)
{
    // The URL is logged as given, without any masking.
    return exchange(url, url);
}

QList<Area> HttpHelper::queryAreas()
{
    // The list requests differ only in the table key, their values and the reply key. The values
    // must follow the order of the entry's placeholders.
    return listRequest<Area>(QStringLiteral("URL_AREA"), {}, QStringLiteral("areas"));
}

QList<Area> HttpHelper::queryProvinces()
{
    return listRequest<Area>(QStringLiteral("URL_PROVINCE"), {}, QStringLiteral("areas"));
}

QList<Area> HttpHelper::queryCitysByProvicesCode(const Text &provinceCode)
{
    return listRequest<Area>(QStringLiteral("URL_CITYS"), {orEmpty(provinceCode)}, QStringLiteral("areas"));
}

QList<Area> HttpHelper::queryHaveDatasArea()
{
    return listRequest<Area>(QStringLiteral("URL_AREA_HAVEDATAS"), {}, QStringLiteral("areas"));
}

QList<Area> HttpHelper::queryHotArea()
{
    return listRequest<Area>(QStringLiteral("URL_HOTAREA"), {}, QStringLiteral("areas"));
}

QList<ActionInfo> HttpHelper::queryHomePageActionInfosByAreaCode(const Text &areaCode, const Text &typeCode)
{
    return listRequest<ActionInfo>(QStringLiteral("URL_ACTION_LIST_HOMEPAGE"),
                                   {orEmpty(areaCode), orEmpty(typeCode)}, QStringLiteral("actions"));
}

QList<ActionInfo> HttpHelper::queryRecommendActionInfosByAreaCode(const Text &areaCode, const Text &typeCode)
{
    return listRequest<ActionInfo>(QStringLiteral("URL_ACTION_LIST_RECOMMEND"),
                                   {orEmpty(areaCode), orEmpty(typeCode)}, QStringLiteral("actions"));
}

QList<ActionInfo> HttpHelper::queryNormalActionInfosByAreaCode(const Text &areaCode, const Text &typeCode)
{
    return listRequest<ActionInfo>(QStringLiteral("URL_ACTION_LIST_NORMAL"),
                                   {orEmpty(areaCode), orEmpty(typeCode)}, QStringLiteral("actions"));
}

std::optional<Version> HttpHelper::versionCheck()
{
    // No values are passed, so any placeholder in the URL_VERSION entry makes build fail.
    const auto built = build(QStringLiteral("URL_VERSION"), {});
    if (!built)
        return std::nullopt;
    return singleFrom<Version>(exchange(built->url, built->logged), QStringLiteral("clientVersion"));
}

std::optional<ActionPageInfo> HttpHelper::queryActionPageInfo(const ActionInfo &actionInfo, const Text &cityCode)
{
    const QList<Varlo> varlos = listRequest<Varlo>(
        QStringLiteral("URL_ACTION_PAGE"), {orEmpty(actionInfo.actionId), orEmpty(cityCode)}, QStringLiteral("varlos"));
    // An empty list comes back both on failure and for a page with no cameras; only `error` tells
    // the two apart.
    if (error)
        return std::nullopt;
    ActionPageInfo page;
    page.actionInfo = actionInfo;
    page.varlolist = varlos;
    return page;
}

QList<VideoInfo> HttpHelper::queryVideosByActionId(const Text &actionId)
{
    return listRequest<VideoInfo>(QStringLiteral("URL_ACTION_VIDEO"), {orEmpty(actionId)}, QStringLiteral("videos"));
}

QList<Varlo> HttpHelper::queryVarloByCityCode(const Text &cityCode, const Text &typeCode, const Text &name)
{
    return listRequest<Varlo>(QStringLiteral("URL_VARLO_LIST"), {orEmpty(cityCode), orEmpty(typeCode), orEmpty(name)},
                              QStringLiteral("varlos"));
}

bool HttpHelper::authenticationByUserName(const Text &userName, const Text &password, const Text &areaCode)
{
    const auto built = build(QStringLiteral("URL_USER_AUTHOR"),
                             {orEmpty(areaCode), orEmpty(userName), orEmpty(password)}, 2);
    if (!built)
        return false;
    return exchange(built->url, built->logged).has_value();
}

QList<Varlo> HttpHelper::queryVarloListByUserName(const Text &userName, const Text &password, const Text &areaCode)
{
    const auto built = build(QStringLiteral("URL_USER_VARLOLIST"),
                             {orEmpty(areaCode), orEmpty(userName), orEmpty(password)}, 2);
    if (!built)
        return {};
    return listFrom<Varlo>(exchange(built->url, built->logged), QStringLiteral("varlos"));
}

HttpHelper::Text HttpHelper::getRtspUrlByVarloId(Varlo &varlo, const Text &areaCode, const Text &actionId,
                                                 const Text &requestId, const Text &requestOrigin,
                                                 const Text &netType)
{
    // When a current area is set, its parent code and its own code are sent in place of the
    // camera's province and city.
    const std::optional<Area> current = CoreManager::queryCurrentArea();
    const QString provinceCode = current ? orEmpty(current->parentCode) : orEmpty(varlo.provincesId);
    const QString cityCode = current ? orEmpty(current->areaCode) : orEmpty(varlo.cityId);
    const QString playerVersion = loadDictionary().value(QStringLiteral("PLAYERVERSION")).toString();

    // There are sixteen values in the play entry's placeholder order. The flag is "1" whenever an
    // areaCode is present, even an empty one. puidAndChannelno is sent only when the camera has no
    // varloId, and requestOrigin defaults to "1". A given actionId overrides the camera's.
    const QList<Value> values{
        orEmpty(varlo.varloId),
        orEmpty(requestId),
        streamType(),
        UITools::getImisi(),
        provinceCode,
        cityCode,
        areaCode ? QStringLiteral("1") : QStringLiteral("0"),
        orEmpty(varlo.userId),
        varlo.varloId ? QString() : orEmpty(varlo.puidAndChannelno),
        orEmpty(areaCode),
        requestOrigin.value_or(QStringLiteral("1")),
        orEmpty(varlo.ptzlag),
        actionId ? *actionId : orEmpty(varlo.actionId),
        orEmpty(varlo.typeCode),
        orEmpty(netType),
        playerVersion,
    };
    const auto built = build(QStringLiteral("URL_VARLO_PLAY"), values);
    if (!built)
        return std::nullopt;
    const auto point = singleFrom<Varlo>(exchange(built->url, built->logged), QStringLiteral("varlo"));
    // On an error, or a reply without a "varlo" object, this returns before the camera is touched.
    if (error || !point)
        return std::nullopt;
    varlo.rtspAddr = point->rtspAddr;
    return point->rtspAddr;
}

std::optional<Varlo> HttpHelper::queryVarloFromActionInfo(const ActionInfo &actionInfo, const Text &userId,
                                                          const Text &requestId)
{
    const std::optional<Area> current = CoreManager::queryCurrentArea();
    // The first six values follow the same order as the play request; the flag is fixed at "0" and
    // the last placeholder is left empty.
    const QList<Value> values{
        orEmpty(actionInfo.actionId),
        orEmpty(requestId),
        streamType(),
        UITools::getImisi(),
        current ? orEmpty(current->parentCode) : orEmpty(actionInfo.provinceId),
        current ? orEmpty(current->areaCode) : orEmpty(actionInfo.cityId),
        QStringLiteral("0"),
        QString(),
    };
    const auto built = build(QStringLiteral("URL_ACTION_VARLO"), values);
    if (!built)
        return std::nullopt;
    return singleFrom<Varlo>(exchange(built->url, built->logged), QStringLiteral("varlo"));
}

void HttpHelper::playCallback(const Varlo &varlo, double playTimeSeconds, const QString &status,
                              const QString &subStatus, const Text &errorText)
{
    // Seconds become rounded milliseconds, so 1.25 s gives 1250. It must be a qint64 to fill a
    // "%d"; a QString there would fail the fill.
    const qint64 milliseconds = std::llround(playTimeSeconds * 1000.0);
    const QList<Value> values{
        orEmpty(varlo.varloId), orEmpty(CoreManager::lastTimeStampId()), status, subStatus, milliseconds,
        orEmpty(errorText),
    };
    const auto built = build(QStringLiteral("URL_PLAY_CALLBACK"), values);
    if (!built)
        return;
    // The asynchronous send never reports back, so a failed report never reaches `error`.
    platform::HttpClient::getAsync(built->url);
}

void HttpHelper::recommendSubmit(const Text &text)
{
    const auto built = build(QStringLiteral("URL_USER_RECOMMEND"), {UITools::getImisi(), orEmpty(text)});
    if (!built)
        return;
    // The reply is discarded, but a network error or a refusal still sets `error`.
    exchange(built->url, built->logged);
}
