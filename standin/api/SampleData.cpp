/*
 * Builds the fixed sample catalogue once and answers lookups on it. build() makes two provinces,
 * then four cities of nine cameras each, spread around each city centre, then five events per city
 * tied to some of those cameras and a version object. It then hands the data to
 * appendEventsTabSamples, addSampleMembers and addSearchSamples to extend it. instance() keeps the
 * result as a function-local static shared read-only, camera() and event() scan it by key, and
 * videosOf builds an event's recorded videos with addresses from a caller's function, which
 * videoKeys sets to identity to collect their names.
 */
#include "api/SampleData.h"

#include "api/SampleEvents.h"

#include <cmath>

namespace standin {

// Declared here and called as the last step of build().
void addSearchSamples(SampleData &data);

namespace {

struct CityInfo {
    const char *code;
    const char *name;
    const char *province;
    const char *provinceName;
    double latitude;
    double longitude;
};

// The position in this table is the city index c used by build(), by the rows of kNames and by
// kDemoFaults' city field, so all of them must keep the same order.
const CityInfo kCities[] = {
    {"350100", "福州市", "350000", "福建省", 26.0745, 119.2965},
    {"350500", "泉州市", "350000", "福建省", 24.8741, 118.6759},
    {"330400", "嘉兴市", "330000", "浙江省", 30.7460, 120.7550},
    {"330600", "绍兴市", "330000", "浙江省", 30.0300, 120.5800},
};

struct TypeInfo {
    int code;
    const char *name;
};
// Chosen by n % 3, so cameras 0, 3 and 6 of each city have type 1, cameras 1, 4 and 7 type 2, and
// cameras 2, 5 and 8 type 3.
const TypeInfo kTypes[] = {{1, "道路交通"}, {2, "景区风光"}, {3, "城市地标"}};

// Camera names per city, nearest the centre first; each one sits a little
// further out on its own bearing.
const char *const kNames[4][9] = {
    {"五一广场", "东街口天桥", "八一七中路与古田路口", "五四路温泉公园", "杨桥中路西湖段", "南江滨西大道闽江大桥",
     "鼓山风景区", "三坊七巷南后街", "福州火车站南广场"},
    {"中山中路钟楼", "温陵路口", "泉秀路与田安路口", "刺桐路刺桐大桥", "开元寺西街", "清源山景区",
     "万安西路洛阳桥", "泉州湾跨海大桥", "东海大街泉州大剧院"},
    {"南湖烟雨楼", "中山东路勤俭路口", "禾兴南路嘉兴火车站", "洪兴西路口", "月河历史街区", "中山西路秀洲段",
     "嘉兴南站", "梅湾街", "乌镇西栅入口"},
    {"解放北路城市广场", "中兴中路鲁迅故里", "笛扬路柯桥大桥", "市民大道上虞段", "沈园", "仓桥直街",
     "东湖景区", "绍兴北站", "兰亭景区"},
};

// (netType, linkType) of each city's cameras, in the order of their names:
// streams over TCP (1), over UDP (2) and either way (3); none the network rules
// refuse on Wi-Fi, Ethernet or mobile data (links 3 and 5 are for WAP only).
const std::pair<int, int> kLinks[] = {{3, 0}, {1, 0}, {2, 0}, {2, 3}, {1, 0}, {2, 5}, {3, 0}, {2, 0}, {2, 3}};

// The cameras that fail on purpose, named for what the player shows.
struct DemoFault {
    int city;
    int index;
    const char *name;
    SampleCamera::PlayFault fault;
    std::pair<int, int> link;
};
// city and index pick a camera by its place in build()'s loops. That camera's name, link and
// playFault replace the usual ones, and it is set 12 km or more out.
const DemoFault kDemoFaults[] = {
    // The stream is not on the RTSP server: the library's error text (404).
    {0, 2, "演示：视频流不存在", SampleCamera::PlayFault::Missing, {2, 0}},
    // The same failure with showPlayErrorFlag "0": the busy text instead.
    {0, 5, "演示：显示繁忙提示", SampleCamera::PlayFault::Missing, {2, 5}},
    // The play-address request is refused: the server's own text.
    {0, 8, "演示：服务器拒绝", SampleCamera::PlayFault::Refused, {2, 3}},
    // Link type 2 plays on the carrier's WAP network only.
    {1, 4, "演示：当前网络不支持", SampleCamera::PlayFault::None, {2, 2}},
};

// Linear scan; nullptr for every camera that is not a demonstration.
const DemoFault *demoFault(int city, int index)
{
    for (const DemoFault &f : kDemoFaults)
        if (f.city == city && f.index == index)
            return &f;
    return nullptr;
}

// An empty parent leaves out parentCode and a negative count leaves out count, so provinces pass
// both as absent and cities pass their parent and 9.
QJsonObject area(const QString &code, const QString &name, const QString &parent, int type, int order,
                 int count)
{
    QJsonObject o{{"areaCode", code}, {"areaName", name}, {"areaType", type}, {"areaOrder", order}};
    if (!parent.isEmpty())
        o.insert("parentCode", parent);
    if (count >= 0)
        o.insert("count", count);
    return o;
}

SampleData build()
{
    SampleData data;
    data.provinces.append(area("350000", "福建省", QString(), 1, 1, -1));
    data.provinces.append(area("330000", "浙江省", QString(), 1, 2, -1));

    // Ids run from 10001 to 10036, one per camera in loop order. Camera 7 of each city still uses
    // its id in its image URLs and userId, even though it gets no varloId.
    int id = 10001;
    for (int c = 0; c < 4; ++c) {
        const CityInfo &city = kCities[c];
        for (int n = 0; n < 9; ++n) {
            const DemoFault *fault = demoFault(c, n);
            // Each camera has its own bearing: for example n = 2 and c = 1 give 2·40 + 17 = 97
            // degrees.
            const double bearing = (n * 40.0 + c * 17.0) * M_PI / 180.0;
            // 0.4 km to about 11 km out; the demonstrations beyond, so that a
            // list sorted nearest first starts with cameras that play.
            const double km = fault ? 12.0 + n * 0.5 : 0.4 + n * 1.3;
            // A degree of latitude is about 111 km, and a degree of longitude shrinks by
            // cos(latitude). At Fuzhou (26.07°, cos ≈ 0.898), 1 km east is about 1/99.7 ≈
            // 0.01003°.
            const double lat = city.latitude + (km / 111.0) * std::cos(bearing);
            const double lon = city.longitude
                               + (km / (111.0 * std::cos(city.latitude * M_PI / 180.0))) * std::sin(bearing);
            const TypeInfo &type = kTypes[n % 3];
            const auto link = fault ? fault->link : kLinks[n];
            // The city goes in front of the place, unless the place names it already.
            const QString cityName = QString::fromUtf8(city.name).left(2);
            const QString place = QString::fromUtf8(kNames[c][n]);
            const QString name = fault ? QString::fromUtf8(fault->name)
                                       : place.contains(cityName) ? place : cityName + place;
            // For example, city 350100 and n = 7 give "201115203501000007-1": the index is padded
            // to four digits and the suffix is n % 2.
            const QString puid = QStringLiteral("20111520%1%2-%3")
                                     .arg(city.code)
                                     .arg(n, 4, 10, QLatin1Char('0'))
                                     .arg(n % 2);
            // The flags follow n. Camera 8 is offline, including the refused demonstration. ptzlag
            // and accessFlag are set on 0, 3 and 6, highflag on odd n, panoramaflag on 2, 3, 6 and
            // 7. showPlayErrorFlag is "1" only on even n, so demonstration index 5 gets "0" and
            // shows the busy text.
            QJsonObject o{
                {"puidAndChannelno", puid},
                {"puName", name},
                {"isOnline", n == 8 ? 0 : 1},
                {"playbackflag", 1},
                {"ptzlag", n % 3 == 0 ? 1 : 0},
                {"vauptzadd", "127.0.0.1"},
                {"vauptzport", "9300"},
                {"vaurtspadd", "127.0.0.1"},
                {"vaurtspport", "8554"},
                {"oldName", name},
                {"provincesId", city.province},
                {"cityId", city.code},
                {"provincesName", city.provinceName},
                {"cityName", city.name},
                {"latitude", QString::number(lat, 'f', 6)},
                {"longitude", QString::number(lon, 'f', 6)},
                {"showflag", 1},
                {"highflag", (n % 4 == 1 || n % 4 == 3) ? 1 : 0},
                {"panoramaflag", (n % 4 == 2 || n % 4 == 3) ? 1 : 0},
                {"accessFlag", n % 3 == 0 ? 1 : 0},
                {"netType", link.first},
                {"linkType", link.second},
                {"showPlayErrorFlag", n % 2 == 0 ? "1" : "0"},
                {"varloType",
                 QJsonObject{{"typeCode", type.code},
                             {"typeName", type.name},
                             {"imgUrl", QStringLiteral("/img/camera-%1.png").arg(id)},
                             {"thumUrl", QStringLiteral("/img/camera-%1-thumb.png").arg(id)},
                             {"userId", QStringLiteral("u%1").arg(id)}}},
            };
            SampleCamera cam;
            // The last camera of each city is known only by its device and channel.
            if (n != 7) {
                o.insert("varloId", id);
                cam.key = QString::number(id);
            } else {
                cam.key = puid;
            }
            cam.object = o;
            if (fault)
                cam.playFault = fault->fault;
            cam.cityId = city.code;
            cam.typeCode = QString::number(type.code);
            cam.name = name;
            data.cameras.append(cam);
            ++id;
        }
        // Each city is added after its nine cameras, with order c + 1 and count 9.
        data.cities.append(area(city.code, city.name, city.province, 2, c + 1, 9));
    }

    // Events: three banner events and two list events per city; those with one
    // camera open it directly. They show cameras that play, not the
    // demonstrations of failures.
    int actionId = 501;
    // actionIds run from 501 to 520: four cities times five definitions, in order.
    for (int c = 0; c < 4; ++c) {
        const CityInfo &city = kCities[c];
        const QString cityName = QString::fromUtf8(city.name).left(2);
        struct Def {
            const char *title;
            const char *intro;
            const char *placement;
            bool single;
            QList<int> cameras;
        };
        const QList<Def> defs = {
            {"节假日出行实况", "节日期间主要路段与景区实时画面，出行前看一看。", "homepage", false, {0, 1, 3, 6}},
            {"景区客流直播", "热门景区入口实时客流，错峰出游。", "homepage", true, {7}},
            {"重点路段巡查", "主干道与高架桥重点路段实时画面。", "homepage", false, {3, 7}},
            {"晚高峰路况直播", "晚高峰重点路口实况，一键直达。", "recommend", true, {1}},
            {"城市夜景巡礼", "华灯初上，带你看遍城市地标夜景。", "normal", false, {3, 6, 7}},
        };
        for (const Def &def : defs) {
            SampleEvent ev;
            ev.actionId = QString::number(actionId);
            ev.cityId = city.code;
            ev.placement = def.placement;
            // c * 9 + n is valid because each city appended exactly nine cameras in order. The
            // indices used (0, 1, 3, 6, 7) avoid every demonstration camera in kDemoFaults.
            for (int n : def.cameras)
                ev.cameraKeys.append(data.cameras.at(c * 9 + n).key);
            // Only a camera whose actionId is still empty takes this event's id, so a camera in
            // several events keeps the first. In Fuzhou, camera 3 is in 501, 503 and 505 and stays
            // with 501, and camera 7 stays with 502.
            for (const QString &key : ev.cameraKeys) {
                for (SampleCamera &cam : data.cameras) {
                    if (cam.key == key && cam.actionId.isEmpty()) {
                        cam.actionId = ev.actionId;
                        cam.object.insert("actionId", actionId);
                    }
                }
            }
            // singleFlag is "1" exactly for the definitions marked single, each of which lists one
            // camera.
            ev.object = QJsonObject{
                {"actionId", actionId},
                {"actionName", cityName + QString::fromUtf8(def.title)},
                {"imgUrl", QStringLiteral("/img/action-%1.png").arg(actionId)},
                {"thumUrl", QStringLiteral("/img/action-%1-thumb.png").arg(actionId)},
                {"intro", QString::fromUtf8(def.intro)},
                {"singleFlag", def.single ? "1" : "0"},
                {"provinceId", city.province},
                {"cityId", city.code},
                {"countryId", ""},
                {"content", QString::fromUtf8(def.intro)},
                {"actionContent", QJsonObject{{"actionId", actionId},
                                              {"title", cityName + QString::fromUtf8(def.title)},
                                              {"summary", QString::fromUtf8(def.intro)},
                                              {"content", QString::fromUtf8(def.intro)}}},
            };
            data.events.append(ev);
            ++actionId;
        }
    }
    // Called once the cameras and the city events exist.
    appendEventsTabSamples(data);

    data.version = QJsonObject{
        {"clientName", "Kelvora"},
        {"filePath", "http://127.0.0.1/download/kelvora-latest.tar.gz"},
        {"forceVersion", 5},
        {"keyName", "kelvora"},
        {"memo", "1. 新增绍兴、嘉兴两市监控点#2. 播放更流畅#3. 修复已知问题"},
        {"nversion", 12},
        {"sversion", "1.2"},
    };

    addSampleMembers(data);
    addSearchSamples(data);
    return data;
}

} // namespace

const SampleData &SampleData::instance()
{
    // Built on the first call and never changed afterwards. Pointers returned by camera() and
    // event() therefore stay valid for the rest of the program.
    static const SampleData data = build();
    return data;
}

const SampleCamera *SampleData::camera(const QString &key) const
{
    // Returns the first camera whose key matches, or nullptr when none does.
    for (const SampleCamera &cam : cameras) {
        if (cam.key == key)
            return &cam;
    }
    return nullptr;
}

const SampleEvent *SampleData::event(const QString &actionId) const
{
    for (const SampleEvent &ev : events) {
        if (ev.actionId == actionId)
            return &ev;
    }
    return nullptr;
}

QJsonArray SampleData::videosOf(const QString &actionId,
                                const std::function<QString(const QString &)> &address) const
{
    QJsonArray videos;
    // An unknown actionId gives an empty array.
    const SampleEvent *ev = event(actionId);
    if (!ev)
        return videos;
    const QStringList names = {QStringLiteral("精彩回放（上午）"), QStringLiteral("精彩回放（下午）"),
                               QStringLiteral("精彩回放（夜间）")};
    // Makes at most three videos, capped by the event's videoCount; a count of zero or less makes
    // none.
    for (int i = 0; i < std::min<int>(ev->videoCount, int(names.size())); ++i) {
        // For example, actionId "503" gives videos 5031, 5032 and 5033. A non-numeric actionId
        // converts to 0, which gives ids 1, 2 and 3.
        const int videoId = actionId.toInt() * 10 + i + 1;
        videos.append(QJsonObject{
            {"videoId", videoId},
            {"videoName", names.at(i)},
            {"rtsp", address(QStringLiteral("video-%1").arg(videoId))},
            {"mediaType", "mp4"},
            {"videoSize", "12.5M"},
            {"lable", "回放"},
            {"intro", names.at(i)},
            {"imgUrl", QStringLiteral("/img/video-%1.png").arg(videoId)},
            {"thumUrl", QStringLiteral("/img/video-%1-thumb.png").arg(videoId)},
            {"addTime", "2026-12-01 08:00:00"},
            {"updateTime", "2026-12-01 08:00:00"},
            {"provinceId", ev->object.value("provinceId")},
            {"cityId", ev->cityId},
            {"countryId", ""},
        });
    }
    return videos;
}

QStringList SampleData::videoKeys() const
{
    QStringList keys;
    for (const SampleEvent &ev : events)
        for (const QJsonValue &video : videosOf(ev.actionId, [](const QString &key) { return key; }))
            keys.append(video.toObject().value("rtsp").toString());
    return keys;
}

} // namespace standin
