#pragma once

#include "screens/PendingScreen.h"

// The member login (pending).
class MemberLoginViewController : public PendingScreen {
    Q_OBJECT
public:
    explicit MemberLoginViewController(const QString &nibName = QStringLiteral("MemberLoginViewController"),
                                       QObject *parent = nullptr)
        : PendingScreen(nibName, QStringLiteral("会员登录"), parent)
    {
    }
};
