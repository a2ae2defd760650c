#pragma once

#include "core/entity/Varlo.h"
#include "platform/uikit/PendingScreen.h"

#include <QList>
#include <optional>

// The map of a list of cameras (pending).
class MyMapViewController : public platform::PendingScreen {
    Q_OBJECT
public:
    explicit MyMapViewController(const QString &nibName = QStringLiteral("MyMapViewController"), QObject *parent = nullptr)
        : platform::PendingScreen(nibName, QStringLiteral("地图"), parent)
    {
    }
    // The cameras to pin; absent or empty is allowed.
    std::optional<QList<Varlo>> varloList;
};
