#include "api/SampleData.h"

#include <QMap>

namespace standin {

// Road cameras whose names mix Chinese with spaces and URL delimiters, so a
// search can tell a keyword that arrived whole from one cut at "&", "=" or
// "?": cut at "&", "A&B=1? 东门" becomes "A" and finds two of them. They bring
// Quanzhou to 12 cameras, so the hot cities carry counts on both sides of ten.
void addSearchSamples(SampleData &data)
{
    const SampleCamera *model = nullptr;
    for (const SampleCamera &cam : data.cameras)
        if (cam.cityId == QLatin1String("350500") && cam.typeCode == QLatin1String("1") && !model)
            model = &cam;
    if (!model)
        return;
    const SampleCamera base = *model;
    const struct {
        int id;
        const char *name;
        double dLat;
        double dLon;
    } extra[] = {
        {19001, "泉州SM广场 A&B=1? 东门", 0.012, 0.004},
        {19002, "泉州宝洲路 A 入口", -0.018, 0.011},
        {19003, "泉州丰泽街 B=1 路口", 0.021, -0.016},
    };
    for (const auto &e : extra) {
        SampleCamera cam = base;
        const QString name = QString::fromUtf8(e.name);
        cam.name = name;
        cam.key = QString::number(e.id);
        cam.actionId.clear();
        cam.playFault = SampleCamera::PlayFault::None;
        cam.object.insert("varloId", e.id);
        cam.object.insert("puName", name);
        cam.object.insert("oldName", name);
        cam.object.insert("puidAndChannelno", QStringLiteral("20111520350500%1-0").arg(e.id));
        cam.object.insert("isOnline", 1);
        cam.object.remove("actionId");
        cam.object.insert("latitude", QString::number(24.8741 + e.dLat, 'f', 6));
        cam.object.insert("longitude", QString::number(118.6759 + e.dLon, 'f', 6));
        data.cameras.append(cam);
    }

    // Each city's count is its number of listed cameras (a member's own are in
    // no list); a province's, its cities'.
    QMap<QString, int> perCity;
    for (const SampleCamera &cam : data.cameras)
        if (!cam.memberOnly)
            ++perCity[cam.cityId];
    QMap<QString, int> perProvince;
    for (qsizetype i = 0; i < data.cities.size(); ++i) {
        QJsonObject city = data.cities.at(i).toObject();
        const int count = perCity.value(city.value("areaCode").toString());
        city.insert("count", count);
        perProvince[city.value("parentCode").toString()] += count;
        data.cities.replace(i, city);
    }
    for (qsizetype i = 0; i < data.provinces.size(); ++i) {
        QJsonObject province = data.provinces.at(i).toObject();
        province.insert("count", perProvince.value(province.value("areaCode").toString()));
        data.provinces.replace(i, province);
    }
}

} // namespace standin
