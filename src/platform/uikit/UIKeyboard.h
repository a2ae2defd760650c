#pragma once

#include <QString>

namespace platform {

// Posted through the notification center when the keyboard has come up. A
// desktop has no on-screen keyboard: it counts as shown when a text input of a
// window takes the input focus while no text input had it.
inline const QString kKeyboardDidShowNotification = QStringLiteral("UIKeyboardDidShowNotification");

// Starts watching the focus for the keyboard notifications; later calls do
// nothing. Main thread only.
void watchKeyboard();

} // namespace platform
