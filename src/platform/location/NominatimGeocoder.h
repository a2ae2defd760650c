#pragma once

#include "platform/location/ReverseGeocoder.h"

#include <QPointer>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QObject;
class QNetworkReply;
class QJsonObject;

namespace platform {

struct ReplyIntake;

// Reverse geocoding by a Nominatim-compatible HTTP service:
// GET <base>/reverse?format=jsonv2&lat=..&lon=.. . The reply's address gives
// the city (locality), its district (sub-locality) and the road (thoroughfare).
class NominatimGeocoder : public ReverseGeocoder {
public:
    explicit NominatimGeocoder(const QString &baseUrl);
    ~NominatimGeocoder() override;

    void reverseGeocodeLocation(const Location &location, Completion completion) override;
    void cancelGeocode() override;
    bool isGeocoding() const override;

    // The placemark of one reply object; nothing when the service found no place.
    static std::optional<Placemark> placemarkFromReply(const QJsonObject &reply);

private:
    void finished(QNetworkReply *reply, ReplyIntake &intake);

    QString baseUrl_;
    // The geocoder may be destroyed from inside its own completion, while the
    // reply is still signalling: the network objects go on the loop.
    struct DeleteLater {
        void operator()(QObject *object) const;
    };
    std::unique_ptr<QNetworkAccessManager, DeleteLater> network_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    QPointer<QNetworkReply> reply_;
    Completion completion_;
    quint64 generation_ = 0; // tells a queued answer of a cancelled request apart
};

} // namespace platform
