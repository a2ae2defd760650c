#include "platform/location/NominatimGeocoder.h"

#include "platform/net/BackgroundFetch.h"
#include "platform/net/HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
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

NominatimGeocoder::NominatimGeocoder(const QString &baseUrl)
    : baseUrl_(baseUrl.trimmed()), context_(std::make_unique<QObject>())
{
    while (baseUrl_.endsWith(QLatin1Char('/')))
        baseUrl_.chop(1);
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
    if (fetch_) {
        fetch_->cancel();
        fetch_.reset();
    }
}

namespace {

// What a finished reply says, made out off the main thread: a 32 MB answer
// takes a third of a second to parse.
struct Answer {
    QList<Placemark> placemarks;
    std::optional<Error> error;
};

Answer answerOf(const HttpResponse &response)
{
    if (response.error || response.statusCode != 200) {
        const QString why =
            response.error ? response.error->localizedDescription()
                           : QStringLiteral("The geocoding service answered with status %1").arg(response.statusCode);
        return {{}, geocodeError(LocationErrorNetwork, why)};
    }
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        return {{}, geocodeError(LocationErrorNetwork, QStringLiteral("The geocoding service's answer is unreadable"))};
    const std::optional<Placemark> placemark = NominatimGeocoder::placemarkFromReply(document.object());
    if (!placemark)
        return {{}, geocodeError(LocationErrorGeocodeFoundNoResult, QStringLiteral("No place is known at this position"))};
    return {{*placemark}, std::nullopt};
}

} // namespace

void NominatimGeocoder::reverseGeocodeLocation(const Location &location, Completion completion)
{
    cancelGeocode();
    completion_ = std::move(completion);

    const QUrl base(baseUrl_);
    if (baseUrl_.isEmpty() || !base.isValid() || base.scheme().isEmpty()) {
        // Told on the loop, as an answer from the service would be.
        QTimer::singleShot(0, context_.get(), [this, request = generation_] {
            answered(request, {}, geocodeError(LocationErrorNetwork, QStringLiteral("No reverse geocoding service is set up")));
        });
        return;
    }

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
    // The HTTP client's bounds: a transfer that goes quiet, one that never
    // ends, however steadily bytes come, and a reply past its size (after
    // gzip is undone) all fail the lookup.
    request.setTransferTimeout(HttpClient::transferTimeout());
    boundRequest(request);
    // Read and parsed off the main thread; the answer comes back to it while
    // this geocoder lives and the request is still the one asked for.
    fetch_ = BackgroundFetch::start(
        request, {HttpClient::maxReplyBytes(), HttpClient::deadline(), true}, context_.get(),
        [this, request = generation_](HttpResponse response) -> BackgroundFetch::Install {
            auto answer = std::make_shared<Answer>(answerOf(response));
            return [this, request, answer] { answered(request, answer->placemarks, answer->error); };
        });
}

void NominatimGeocoder::answered(quint64 request, const QList<Placemark> &placemarks, const std::optional<Error> &error)
{
    if (request != generation_)
        return;
    fetch_.reset();
    Completion done = std::move(completion_);
    completion_ = nullptr;
    if (done)
        done(placemarks, error);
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
