/*
 * Answers reverse-geocoding requests from a fixed table of four sample cities with their districts
 * and streets, picking places by great-circle distance. reverse is static and reads only that
 * table. The HTTP handler checks, in order, a forced failure status, a hostile body, the
 * coordinates, and optional padding; the first that applies decides the reply. Those settings are
 * atomics, so a test thread can change them between requests. Every request is counted, whatever
 * its reply.
 */
#include "geocoder/GeocoderServer.h"

#include "common/HttpFields.h"

#include <QJsonDocument>
#include <QStringList>
#include <cmath>
#include <httplib.h>
#include <vector>

namespace standin {

namespace {

struct Street {
    const char *name;
    double latitude;
    double longitude;
};

struct District {
    const char *name;
    double latitude;
    double longitude;
    std::vector<Street> streets;
};

struct City {
    const char *code;
    const char *name;
    const char *province;
    double latitude;
    double longitude;
    std::vector<District> districts;
};

const std::vector<City> &sampleCities()
{
    // Built once on first use and never changed afterwards, so the pointers that reverse keeps
    // into it stay valid.
    static const std::vector<City> cities = {
        {"350100", "福州市", "福建省", 26.0745, 119.2965,
         {{"鼓楼区", 26.0822, 119.2978,
           {{"五四路", 26.0880, 119.3035}, {"东街", 26.0860, 119.2990}, {"杨桥中路", 26.0830, 119.2860}}},
          {"台江区", 26.0529, 119.3141, {{"八一七中路", 26.0600, 119.3040}, {"广达路", 26.0560, 119.3100}}},
          {"仓山区", 26.0300, 119.3000, {{"南江滨西大道", 26.0420, 119.2950}, {"首山路", 26.0330, 119.3150}}},
          {"晋安区", 26.0820, 119.3280, {{"福新中路", 26.0800, 119.3350}, {"长乐北路", 26.0950, 119.3250}}},
          {"马尾区", 25.9890, 119.4550, {{"罗星路", 25.9950, 119.4490}}}}},
        {"350500", "泉州市", "福建省", 24.8741, 118.6759,
         {{"鲤城区", 24.9076, 118.5870, {{"中山中路", 24.9100, 118.5880}, {"温陵路", 24.9150, 118.5950}}},
          {"丰泽区", 24.8887, 118.6133, {{"泉秀路", 24.8890, 118.6200}, {"刺桐路", 24.9000, 118.6050}}},
          {"洛江区", 24.9395, 118.6712, {{"万安西路", 24.9400, 118.6700}}}}},
        {"330400", "嘉兴市", "浙江省", 30.7460, 120.7550,
         {{"南湖区", 30.7470, 120.7835, {{"中山东路", 30.7530, 120.7650}, {"禾兴南路", 30.7440, 120.7560}}},
          {"秀洲区", 30.7630, 120.7090, {{"洪兴西路", 30.7700, 120.7100}, {"中山西路", 30.7560, 120.7300}}}}},
        {"330600", "绍兴市", "浙江省", 30.0300, 120.5800,
         {{"越城区", 29.9897, 120.5820, {{"解放北路", 30.0050, 120.5800}, {"中兴中路", 30.0000, 120.5870}}},
          {"柯桥区", 30.0817, 120.4927, {{"笛扬路", 30.0890, 120.4950}}},
          {"上虞区", 30.0329, 120.8684, {{"市民大道", 30.0200, 120.8700}}}}},
    };
    return cities;
}

// Within this distance of a district's centre a position lies in the district,
// within the next one of a street's point on that street, and within the last
// one of a city's centre in the city (but outside its sample districts).
constexpr double kDistrictKm = 6.0;
// Example: a point 4 km from a district's centre lies in that district, but gets a road only if it
// is also within 2.5 km of one of that district's street points.
constexpr double kStreetKm = 2.5;
constexpr double kCityKm = 50.0;

double kilometres(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kEarthRadiusKm = 6371.0;
    const double rad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * rad;
    const double dLon = (lon2 - lon1) * rad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadiusKm * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// Whitespace is trimmed. Empty, unparsable, infinite and NaN inputs give nullopt, which the
// handler answers with a 400.
std::optional<double> number(const std::string &text)
{
    const QString s = QString::fromStdString(text).trimmed();
    bool ok = false;
    const double value = s.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

GeocoderServer::GeocoderServer() = default;

GeocoderServer::~GeocoderServer()
{
    stop();
}

QJsonObject GeocoderServer::reverse(double latitude, double longitude)
{
    // The nearest city and the nearest district are searched independently, so the district found
    // may belong to a city other than the nearest city centre.
    const City *nearestCity = nullptr;
    double cityKm = 0;
    const District *nearestDistrict = nullptr;
    double districtKm = 0;
    const City *districtCity = nullptr;
    for (const City &city : sampleCities()) {
        const double km = kilometres(latitude, longitude, city.latitude, city.longitude);
        // The strict comparison keeps the earlier entry on a tie.
        if (!nearestCity || km < cityKm) {
            nearestCity = &city;
            cityKm = km;
        }
        for (const District &district : city.districts) {
            const double dkm = kilometres(latitude, longitude, district.latitude, district.longitude);
            if (!nearestDistrict || dkm < districtKm) {
                nearestDistrict = &district;
                districtKm = dkm;
                districtCity = &city;
            }
        }
    }

    QJsonObject address;
    QStringList parts;
    QJsonObject reply;
    const City *city = nullptr;
    // A nearby district wins over the city radius. Example: a point 20 km from the Fuzhou centre
    // and more than 6 km from every district gets only its city and province.
    if (nearestDistrict && districtKm <= kDistrictKm) {
        city = districtCity;
        const Street *street = nullptr;
        double streetKm = 0;
        for (const Street &s : nearestDistrict->streets) {
            const double km = kilometres(latitude, longitude, s.latitude, s.longitude);
            if (!street || km < streetKm) {
                street = &s;
                streetKm = km;
            }
        }
        // A point may lie in a district but far from all of its streets; it then gets
        // city_district and no road.
        if (street && streetKm <= kStreetKm) {
            address.insert(QStringLiteral("road"), QString::fromUtf8(street->name));
            parts << QString::fromUtf8(street->name);
            reply.insert(QStringLiteral("name"), QString::fromUtf8(street->name));
            reply.insert(QStringLiteral("category"), QStringLiteral("highway"));
            reply.insert(QStringLiteral("type"), QStringLiteral("primary"));
        }
        address.insert(QStringLiteral("city_district"), QString::fromUtf8(nearestDistrict->name));
        parts << QString::fromUtf8(nearestDistrict->name);
    } else if (nearestCity && cityKm <= kCityKm) {
        city = nearestCity;
    }
    if (city) {
        address.insert(QStringLiteral("city"), QString::fromUtf8(city->name));
        address.insert(QStringLiteral("state"), QString::fromUtf8(city->province));
        // display_name runs from the smallest unit to the largest: road, district, city, province,
        // country.
        parts << QString::fromUtf8(city->name) << QString::fromUtf8(city->province);
    }
    address.insert(QStringLiteral("country"), QStringLiteral("中国"));
    address.insert(QStringLiteral("country_code"), QStringLiteral("cn"));
    parts << QStringLiteral("中国");

    // With no road found, the place is described as an administrative boundary.
    if (!reply.contains(QStringLiteral("category"))) {
        reply.insert(QStringLiteral("category"), QStringLiteral("boundary"));
        reply.insert(QStringLiteral("type"), QStringLiteral("administrative"));
    }
    // Written as strings with seven decimals, not as JSON numbers.
    reply.insert(QStringLiteral("lat"), QString::number(latitude, 'f', 7));
    reply.insert(QStringLiteral("lon"), QString::number(longitude, 'f', 7));
    reply.insert(QStringLiteral("display_name"), parts.join(QStringLiteral(", ")));
    reply.insert(QStringLiteral("address"), address);
    return reply;
}

void GeocoderServer::setHostileBody(std::optional<HostileBodies::Kind> kind)
{
    // Stored as an int so it fits an atomic; -1 means none.
    hostileKind_ = kind ? int(*kind) : -1;
}

int GeocoderServer::start(int port)
{
    stop();
    // stop() stopped the hostile bodies, so they are resumed before serving again.
    hostile_.resume();
    httplib::Server &server = http_.reset();
    server.Get("/reverse", [this](const httplib::Request &req, httplib::Response &res) {
        // Counted before any check, so failed, hostile and invalid requests count too.
        ++requests_;
        if (const int status = failureStatus_.load()) {
            res.status = status;
            res.set_content("<html><body>Service unavailable</body></html>", "text/html");
            return;
        }
        if (const int kind = hostileKind_.load(); kind >= 0) {
            hostile_.serve(HostileBodies::Kind(kind), res, "application/json; charset=utf-8");
            return;
        }
        const auto lat = number(req.get_param_value("lat"));
        const auto lon = number(req.get_param_value("lon"));
        // Latitude must lie within ±90 and longitude within ±180, boundaries included.
        if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180) {
            sendJson(res, 400, QJsonObject{{QStringLiteral("error"), QStringLiteral("Invalid coordinates")}});
            return;
        }
        if (const qint64 padding = paddingBytes_.load(); padding > 0) {
            // The answer, then a list of strings the client has no use for
            // but must read and parse to reach the end of the object.
            QByteArray body = QJsonDocument(reverse(*lat, *lon)).toJson(QJsonDocument::Compact);
            // Drops the closing brace so that more members can be appended to the object.
            body.chop(1);
            body += ",\"extratags\":[";
            // Each item is 1003 bytes: two quotes, 1000 x's and a comma.
            const QByteArray item = "\"" + QByteArray(1000, 'x') + "\",";
            // Example: with padding 10000 and a 320-byte start, nine items bring it to 9347 bytes,
            // and the closing makes 9351, so whenever an item is added the body stays at least 5
            // bytes under the target.
            while (body.size() + item.size() + 8 < padding)
                body += item;
            // The empty string takes the last item's trailing comma and closes a still-empty list
            // as well.
            body += "\"\"]}";
            res.set_content(body.constData(), size_t(body.size()), "application/json; charset=utf-8");
            return;
        }
        sendJson(res, 200, reverse(*lat, *lon));
    });

    port_ = http_.listen(port);
    return port_;
}

void GeocoderServer::stop()
{
    hostile_.stop();
    http_.stop();
    // Reset so that baseUrl shows port 0 after a stop.
    port_ = 0;
}

QString GeocoderServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

// Each city comes first, flagged isCity, followed by its districts.
QList<GeocoderServer::Place> GeocoderServer::places()
{
    QList<Place> list;
    for (const City &city : sampleCities()) {
        list.append({QString::fromUtf8(city.name), city.latitude, city.longitude, true});
        for (const District &district : city.districts)
            list.append({QString::fromUtf8(district.name), district.latitude, district.longitude, false});
    }
    return list;
}

} // namespace standin
