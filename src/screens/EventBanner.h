#pragma once

#include "core/entity/ActionInfo.h"

#include <QList>
#include <QRect>
#include <optional>

class MYUIButton;
class QObject;

// The pages of an events banner (home and events tabs): one picture button a
// page, as large as the banner, tagged with the event's index.
namespace eventbanner {

// The page's button, loading the event's picture (no placeholder).
MYUIButton *item(const std::optional<QList<ActionInfo>> &events, int index, const QRect &frame);
// The event's name as the page's title; none outside the list.
std::optional<QString> title(const std::optional<QList<ActionInfo>> &events, int page);
// The event of the tapped page, if the sender is one of the banner's buttons.
std::optional<ActionInfo> tapped(const std::optional<QList<ActionInfo>> &events, QObject *sender);

} // namespace eventbanner
