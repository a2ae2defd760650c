#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The content block of an event; kept, never shown.
struct ActionContent {
    std::optional<QString> actionId;
    std::optional<QString> title;
    std::optional<QString> summary;
    std::optional<QString> content;

    static ActionContent dic2Object(const QJsonObject &dic);
    bool operator==(const ActionContent &) const = default;
};
