#pragma once

#include "platform/location/ReverseGeocoder.h"

#include <QObject>
#include <QString>
#include <memory>

class QJsonObject;

namespace platform {

class BackgroundFetch;

// Reverse geocoding by a Nominatim-compatible HTTP service:
// GET <base>/reverse?format=jsonv2&lat=..&lon=.. . The reply's address gives
// the city (locality), its district (sub-locality) and the road (thoroughfare).
// The reply is read and parsed off the main thread (BackgroundFetch); the
// completion runs on the main thread.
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
    void answered(quint64 request, const QList<Placemark> &placemarks, const std::optional<Error> &error);

    QString baseUrl_;
    // Answers come back through it: none arrives once the geocoder has gone.
    std::unique_ptr<QObject> context_;
    std::shared_ptr<BackgroundFetch> fetch_;
    Completion completion_;
    quint64 generation_ = 0; // tells a queued answer of a cancelled request apart
};

} // namespace platform
