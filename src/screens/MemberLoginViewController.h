#pragma once

#include "platform/uikit/PendingScreen.h"

// The member login (pending).
class MemberLoginViewController : public platform::PendingScreen {
    Q_OBJECT
public:
    explicit MemberLoginViewController(const QString &nibName = QStringLiteral("MemberLoginViewController"),
                                       QObject *parent = nullptr)
        : platform::PendingScreen(nibName, QStringLiteral("会员登录"), parent)
    {
    }
};
