#pragma once

#include "core/entity/ActionContent.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <variant>

// A featured event.
struct ActionInfo {
    using Text = std::optional<QString>;

    Text actionId;
    Text actionName;
    Text imgUrl;
    Text thumUrl;
    Text intro;
    Text singleFlag;
    // The reply's "content" as it came, or the block built from "actionContent";
    // nothing reads it.
    std::variant<std::monostate, QJsonValue, ActionContent> content;
    Text provinceId;
    Text cityId;
    Text countryId;

    static ActionInfo dic2Object(const QJsonObject &dic);
    // Whether the event opens the player directly.
    bool isSingle() const { return singleFlag && *singleFlag == QLatin1String("1"); }

    bool operator==(const ActionInfo &) const = default;
};
