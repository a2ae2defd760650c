/*
 * Builds the events-tab sample events from the cities and cameras already in SampleData. For each
 * city in list order it appends one event per entry of kDefs to data.events. The city's cameras
 * are gathered in the order of data.cameras, so the EventDef indices pick cameras by that order,
 * and the cameras must be filled before this runs.
 */
#include "api/SampleEvents.h"

#include "api/SampleData.h"

namespace standin {

namespace {

struct EventDef {
    const char *title;
    const char *intro;
    const char *placement;
    bool single;
    QList<int> cameras;   // the city's cameras by their place in its list
    int videos;
};

// Single events name cameras that play; the city's failing cameras stay on pages.
const QList<EventDef> kDefs = {
    {"春节灯会精彩回顾", "元宵灯会现场画面与精彩回放。", "recommend", false, {0, 3, 6}, 3},
    {"马拉松赛道沿线实况", "赛道沿线各路口实时画面，无回放。", "recommend", false, {1, 4}, 0},
    {"江滨公园晨练直播", "清晨江滨公园实况，一键直达。", "normal", true, {3}, 0},
    {"国庆假期全市主要景区入口与高速收费站实时客流车流汇总直播",
     "假期出行高峰，主要景区、收费站和路口的实时画面汇总。", "normal", false, {0, 2, 5, 7}, 0},
    {"新春音乐会", "监控点正在布设中，先看看往年的精彩回放。", "normal", false, {}, 1},
};

constexpr int kFirstActionId = 701;

} // namespace

void appendEventsTabSamples(SampleData &data)
{
    // Ids keep counting across cities: with five definitions, the second city's events get 706 to
    // 710.
    int actionId = kFirstActionId;
    for (const QJsonValue &value : std::as_const(data.cities)) {
        const QJsonObject city = value.toObject();
        const QString code = city.value("areaCode").toString();
        // The first two characters of the city name are put in front of each event title.
        const QString cityName = city.value("areaName").toString().left(2);
        QList<const SampleCamera *> cameras;
        for (const SampleCamera &cam : std::as_const(data.cameras))
            if (cam.cityId == code)
                cameras.append(&cam);
        for (const EventDef &def : kDefs) {
            SampleEvent ev;
            ev.actionId = QString::number(actionId);
            ev.cityId = code;
            ev.placement = QString::fromLatin1(def.placement);
            ev.videoCount = def.videos;
            // An index past the city's camera count is skipped, so a city with fewer cameras gets
            // a shorter list.
            for (int n : def.cameras)
                if (n < cameras.size())
                    ev.cameraKeys.append(cameras.at(n)->key);
            const QString name = cityName + QString::fromUtf8(def.title);
            // singleFlag goes out as the string "1" or "0", while actionId goes out as a number.
            ev.object = QJsonObject{
                {"actionId", actionId},
                {"actionName", name},
                {"imgUrl", QStringLiteral("/img/action-%1.png").arg(actionId)},
                {"thumUrl", QStringLiteral("/img/action-%1-thumb.png").arg(actionId)},
                {"intro", QString::fromUtf8(def.intro)},
                {"singleFlag", def.single ? "1" : "0"},
                {"provinceId", city.value("parentCode").toString()},
                {"cityId", code},
                {"countryId", ""},
            };
            data.events.append(ev);
            ++actionId;
        }
    }
}

} // namespace standin
