#pragma once

// What the list benchmarks share: long camera lists as the platform server
// sends them, the least a client must do with one (the bare parse into camera
// records), and the client pointed at the benchmark's server.
#include "core/entity/Varlo.h"
#include "core/manager/CoreManager.h"
#include "api/PlatformServer.h"
#include "platform/uikit/UIAlertView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

namespace bench {

// Cameras of Fuzhou with names of one to three lines, like a real city.
inline QJsonArray cameraList(int count)
{
    QJsonArray list;
    QRandomGenerator rng(11);
    const QStringList roads = {QStringLiteral("五四路"), QStringLiteral("八一七中路与古田路交叉口"),
                               QStringLiteral("三环快速路与福飞路交叉口北向南高清监控点（近洪山桥）"),
                               QStringLiteral("东街口天桥")};
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{
            {"varloId", 200000 + i},
            {"puidAndChannelno", QStringLiteral("2011152035010000%1-0").arg(i)},
            {"puName", QStringLiteral("福州%1%2号").arg(roads[i % roads.size()]).arg(i)},
            {"isOnline", 1},
            {"cityId", "350100"},
            {"provincesId", "350000"},
            {"latitude", QString::number(26.0 + rng.generateDouble() * 0.2, 'f', 6)},
            {"longitude", QString::number(119.2 + rng.generateDouble() * 0.2, 'f', 6)},
            {"highflag", i % 2},
            {"panoramaflag", i % 3 == 0 ? 1 : 0},
            {"netType", 2},
            {"linkType", i % 7},
            {"varloType", QJsonObject{{"typeCode", 1 + i % 3}, {"typeName", "道路交通"}}},
        });
    }
    return list;
}

// A successful reply with the cameras under "varlos".
inline QByteArray cameraReply(int count)
{
    return QJsonDocument(QJsonObject{{"returnCode", "1"}, {"msg", "ok"}, {"varlos", cameraList(count)}})
        .toJson(QJsonDocument::Compact);
}

// The parse a reply needs at the least: bytes to camera records.
inline QList<Varlo> bareParse(const QByteArray &bytes)
{
    const QJsonArray items = QJsonDocument::fromJson(bytes).object().value("varlos").toArray();
    QList<Varlo> records;
    records.reserve(items.size());
    for (const QJsonValue &item : items)
        records.append(Varlo::dic2Object(item.toObject()));
    return records;
}

// Points the client at the server on the port (its address table written to
// the run's documents), with Fuzhou chosen, a position known, 20 of the
// cameras favourites and every alert answered at once.
inline void prepareClient(int port, const QTemporaryDir &documents)
{
    standin::PlatformServer urls;
    QVariantMap table = urls.urlTable();
    table.insert("URL_BASE", QStringLiteral("http://127.0.0.1:%1/varlo/api/%@/%@/%@").arg(port));
    const QString tablePath = documents.filePath(QStringLiteral("ServerUrl.plist"));
    standin::writeStringTable(tablePath, table);
    qputenv("KELVORA_SERVER_URL_TABLE", tablePath.toUtf8());

    Area fuzhou = Area::init();
    fuzhou.areaCode = QStringLiteral("350100");
    fuzhou.areaName = QStringLiteral("福州市");
    CoreManager::addLastArea(fuzhou);
    CoreManager::addLastLocation(GeoPosition{26.0745, 119.2965});
    for (int i = 0; i < 20; ++i) {
        Varlo liked = Varlo::init();
        liked.varloId = QString::number(200000 + i * 37);
        liked.cityId = QStringLiteral("350100");
        CoreManager::addFavVarlo(liked);
    }
    platform::UIAlertView::setAnswerer([](const platform::UIAlertView &) -> std::optional<int> { return 0; });
}

} // namespace bench
