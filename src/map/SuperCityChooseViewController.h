#pragma once

#include "platform/uikit/PendingScreen.h"

// The city chooser. For now only a bar with a way back: the chosen city stays
// as it was.
class SuperCityChooseViewController : public platform::PendingScreen {
    Q_OBJECT
public:
    explicit SuperCityChooseViewController(const QString &nibName = QStringLiteral("SuperCityChooseViewController"),
                                           QObject *parent = nullptr)
        : platform::PendingScreen(nibName, QStringLiteral("选择城市"), parent)
    {
    }
};
