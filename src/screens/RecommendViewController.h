#pragma once

#include "platform/uikit/PendingScreen.h"

// The feedback form (pending).
class RecommendViewController : public platform::PendingScreen {
    Q_OBJECT
public:
    explicit RecommendViewController(const QString &nibName = QStringLiteral("RecommendViewController"),
                                     QObject *parent = nullptr)
        : platform::PendingScreen(nibName, QStringLiteral("意见反馈"), parent)
    {
    }
};
