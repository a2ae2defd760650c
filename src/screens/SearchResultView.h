#pragma once

#include "platform/uikit/PendingScreen.h"

// The camera search by name (pending).
class SearchResultView : public platform::PendingScreen {
    Q_OBJECT
public:
    explicit SearchResultView(const QString &nibName = QStringLiteral("SearchResultView"), QObject *parent = nullptr)
        : platform::PendingScreen(nibName, QStringLiteral("搜索结果"), parent)
    {
    }
    QString keyword;
};
