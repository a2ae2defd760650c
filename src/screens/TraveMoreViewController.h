#pragma once

#include "core/entity/ActionInfo.h"
#include "screens/PendingScreen.h"

#include <optional>

// An event's page (pending).
class TraveMoreViewController : public PendingScreen {
    Q_OBJECT
public:
    explicit TraveMoreViewController(const QString &nibName = QStringLiteral("TraveMoreViewController"),
                                     QObject *parent = nullptr)
        : PendingScreen(nibName, QStringLiteral("活动详情"), parent)
    {
    }
    std::optional<ActionInfo> actionInfo;
};
