#include "platform/location/NominatimGeocoder.h"

#include "platform/net/BoundedReply.h"
#include "platform/net/HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace platform {

namespace {

std::optional<QString> firstText(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return std::nullopt;
}

Error geocodeError(int code, const QString &description)
{
    return makeError(kLocationErrorDomain, code, description);
}

} // namespace

NominatimGeocoder::NominatimGeocoder(const QString &baseUrl) : baseUrl_(baseUrl.trimmed())
{
    while (baseUrl_.endsWith(QLatin1Char('/')))
        baseUrl_.chop(1);
}

void NominatimGeocoder::DeleteLater::operator()(QObject *object) const
{
    object->deleteLater();
}

NominatimGeocoder::~NominatimGeocoder()
{
    cancelGeocode();
}

bool NominatimGeocoder::isGeocoding() const
{
    return bool(completion_);
}

void NominatimGeocoder::cancelGeocode()
{
    ++generation_;
    completion_ = nullptr;
    if (reply_) {
        QNetworkReply *reply = reply_;
        reply_ = nullptr;
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
}

void NominatimGeocoder::reverseGeocodeLocation(const Location &location, Completion completion)
{
    cancelGeocode();
    completion_ = std::move(completion);

    const QUrl base(baseUrl_);
    if (baseUrl_.isEmpty() || !base.isValid() || base.scheme().isEmpty()) {
        // Told on the loop, as an answer from the service would be.
        QTimer::singleShot(0, [this, alive = std::weak_ptr<int>(alive_), request = generation_] {
            if (!alive.lock() || request != generation_)
                return;
            Completion done = std::move(completion_);
            completion_ = nullptr;
            if (done)
                done({}, geocodeError(LocationErrorNetwork, QStringLiteral("No reverse geocoding service is set up")));
        });
        return;
    }

    if (!network_)
        network_.reset(new QNetworkAccessManager);
    // The HTTP client's bounds: a transfer that goes quiet, one that never
    // ends, however steadily bytes come, and a reply past its size all fail
    // the lookup.
    network_->setTransferTimeout(HttpClient::transferTimeout());
    QUrl url(baseUrl_ + QStringLiteral("/reverse"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("lat"), QString::number(location.coordinate.latitude, 'f', 7));
    query.addQueryItem(QStringLiteral("lon"), QString::number(location.coordinate.longitude, 'f', 7));
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kelvora/1.0"));
    // City and district names as the platform's area list writes them.
    request.setRawHeader("Accept-Language", "zh-CN,zh");
    QNetworkReply *reply = network_->get(request);
    reply_ = reply;
    const std::shared_ptr<ReplyIntake> intake =
        boundReply(reply, {HttpClient::maxReplyBytes(), HttpClient::deadline(), true});
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, intake] { finished(reply, *intake); });
}

void NominatimGeocoder::finished(QNetworkReply *reply, ReplyIntake &intake)
{
    reply->deleteLater();
    if (reply != reply_)
        return;
    reply_ = nullptr;
    Completion done = std::move(completion_);
    completion_ = nullptr;
    if (!done)
        return;

    const HttpResponse response = finishedResponse(reply, intake);
    if (response.error || response.statusCode != 200) {
        const QString why =
            response.error ? response.error->localizedDescription()
                           : QStringLiteral("The geocoding service answered with status %1").arg(response.statusCode);
        done({}, geocodeError(LocationErrorNetwork, why));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject()) {
        done({}, geocodeError(LocationErrorNetwork, QStringLiteral("The geocoding service's answer is unreadable")));
        return;
    }
    const std::optional<Placemark> placemark = placemarkFromReply(document.object());
    if (!placemark) {
        done({}, geocodeError(LocationErrorGeocodeFoundNoResult, QStringLiteral("No place is known at this position")));
        return;
    }
    done({*placemark}, std::nullopt);
}

std::optional<Placemark> NominatimGeocoder::placemarkFromReply(const QJsonObject &reply)
{
    if (reply.contains(QLatin1String("error")))
        return std::nullopt;
    const QJsonObject address = reply.value(QLatin1String("address")).toObject();
    Placemark placemark;
    placemark.name = firstText(reply, {"name", "display_name"});
    placemark.thoroughfare = firstText(address, {"road", "pedestrian"});
    placemark.subLocality = firstText(address, {"city_district", "district", "suburb", "borough"});
    placemark.locality = firstText(address, {"city", "town", "village", "municipality"});
    placemark.administrativeArea = firstText(address, {"state", "province"});
    placemark.country = firstText(address, {"country"});
    placemark.countryCode = firstText(address, {"country_code"});
    return placemark;
}

} // namespace platform
