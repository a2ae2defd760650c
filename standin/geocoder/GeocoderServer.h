#pragma once

#include "common/HostileBodies.h"
#include "common/LocalHttpServer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

namespace standin {

// A reverse geocoder for the demo and the tests: answers
// GET /reverse?format=jsonv2&lat=..&lon=.. like Nominatim, from the sample
// cities (Fuzhou 350100, Quanzhou 350500, Jiaxing 330400, Shaoxing 330600)
// with their districts and streets. Serves on 127.0.0.1 on its own thread.
class GeocoderServer {
public:
    GeocoderServer();
    ~GeocoderServer();
    GeocoderServer(const GeocoderServer &) = delete;
    GeocoderServer &operator=(const GeocoderServer &) = delete;

    // Starts serving; port 0 takes a free one. Returns the port, 0 on failure.
    int start(int port = 0);
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>": the client's geocoder base URL.
    QString baseUrl() const;

    // From now on every request is answered with this HTTP status and an
    // error body; 0 answers normally again.
    void setFailureStatus(int status) { failureStatus_ = status; }
    // From now on every request is answered with a 200 and this hostile body
    // (none: normally again).
    void setHostileBody(std::optional<HostileBodies::Kind> kind);
    HostileBodies &hostile() { return hostile_; }
    // From now on the answer is padded to about this many bytes (0: not):
    // an honest place at the end of a body as large as a reply may be.
    void setPaddingBytes(qint64 bytes) { paddingBytes_ = bytes; }
    int requestCount() const { return requests_; }

    // The Nominatim jsonv2 object for a position: road, city_district and city
    // in its "address" where the sample data has them; far from every sample
    // city only the country.
    static QJsonObject reverse(double latitude, double longitude);

    // The cities and districts it knows, with their centres: the demo's base
    // map writes their names.
    struct Place {
        QString name;
        double latitude = 0.0;
        double longitude = 0.0;
        bool isCity = false;
    };
    static QList<Place> places();

private:
    LocalHttpServer http_;
    HostileBodies hostile_;
    // A HostileBodies::Kind, or -1 for none.
    std::atomic<int> hostileKind_{-1};
    int port_ = 0;
    std::atomic<int> failureStatus_{0};
    std::atomic<int> requests_{0};
    std::atomic<qint64> paddingBytes_{0};
};

} // namespace standin
