#include "platform/uikit/UIKeyboard.h"

#include "platform/foundation/NotificationCenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform {

namespace {

bool takesText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

} // namespace

void watchKeyboard()
{
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    // Moving from one text input to the next keeps the keyboard up: no new notification.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *old, QWidget *now) {
        if (takesText(now) && !takesText(old))
            NotificationCenter::defaultCenter().post(kKeyboardDidShowNotification);
    });
}

} // namespace platform
