#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

// A province or a city.
struct Area {
    using Text = std::optional<QString>;

    Text areaCode = QString();
    Text areaName = QString();
    Text areaType = QString();
    Text areaOrder = QString();
    Text parentCode = QString();
    Text latitiude = QString();
    Text longitude = QString();
    int count = 0;
    // False when the reply's count is not a finite number: there is no count to show.
    bool hasCount = true;

    static Area init() { return Area(); }
    // A new area from one object of a reply's "areas" list.
    static Area dic2Object(const QJsonObject &dic);
    // The settings form: "areaCode", "areaName", "parentCode", "areaOrder" when
    // set, "areaType" always.
    QVariantMap area2Dic() const;
    static Area initWithDic(const QVariantMap &dic);

    bool operator==(const Area &) const = default;
};
