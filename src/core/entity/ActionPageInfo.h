/*
 * Declares an event page: its camera list and, only when the reply held an "action" object, the
 * event.
 */
#pragma once

#include "core/entity/ActionInfo.h"
#include "core/entity/Varlo.h"

#include <QList>
#include <optional>

// An event with its cameras.
struct ActionPageInfo {
    QList<Varlo> varlolist;
    std::optional<ActionInfo> actionInfo;

    static ActionPageInfo dic2Object(const QJsonObject &dic);
    bool operator==(const ActionPageInfo &) const = default;
};
