#pragma once

#include "core/entity/Varlo.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A camera's place in an event, as the platform describes it; the client
// reads events' cameras as plain camera records, so nothing makes one yet.
struct ActionVarlo {
    using Text = std::optional<QString>;

    Text actionId;
    Text varloId;
    Text imgUrl;
    Text thumRul;  // the platform spells the key so
    Text addTime;
    Text addTimeString;
    Text updateTime;
    Text updateTimeString;
    Text orderNum;
    Text provinceId;
    Text cityId;
    Text countryId;
    Text typeCode;
    Text puName;
    Text replayFlag;
    std::optional<Varlo> varlo;

    static ActionVarlo dic2Object(const QJsonObject &dic);
    bool operator==(const ActionVarlo &) const = default;
};
