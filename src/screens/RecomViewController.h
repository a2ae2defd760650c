#pragma once

#include "platform/uikit/PendingScreen.h"

// Sharing the download link by SMS (pending).
class RecomViewController : public platform::PendingScreen {
    Q_OBJECT
public:
    explicit RecomViewController(const QString &nibName = QStringLiteral("RecomViewController"), QObject *parent = nullptr)
        : platform::PendingScreen(nibName, QStringLiteral("分享好友"), parent)
    {
    }
};
