#pragma once

#include "screens/PendingScreen.h"

// The camera search by name (pending).
class SearchResultView : public PendingScreen {
    Q_OBJECT
public:
    explicit SearchResultView(const QString &nibName = QStringLiteral("SearchResultView"), QObject *parent = nullptr)
        : PendingScreen(nibName, QStringLiteral("搜索结果"), parent)
    {
    }
    QString keyword;
};
