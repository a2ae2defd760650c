#pragma once

#include "core/entity/ActionInfo.h"
#include "platform/uikit/PendingScreen.h"

#include <optional>

// An event's page (pending).
class TraveMoreViewController : public platform::PendingScreen {
    Q_OBJECT
public:
    explicit TraveMoreViewController(const QString &nibName = QStringLiteral("TraveMoreViewController"),
                                     QObject *parent = nullptr)
        : platform::PendingScreen(nibName, QStringLiteral("活动详情"), parent)
    {
    }
    std::optional<ActionInfo> actionInfo;
};
