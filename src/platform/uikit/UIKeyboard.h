#pragma once

#include <QString>

namespace platform {

// Posted through the notification center when an on-screen keyboard (the
// desktop's input panel) has come up, and when it has gone again. A desktop
// with a physical keyboard shows no panel, so a text input taking the focus
// posts nothing there and a form does not move for a keyboard it never sees.
inline const QString kKeyboardDidShowNotification = QStringLiteral("UIKeyboardDidShowNotification");
inline const QString kKeyboardDidHideNotification = QStringLiteral("UIKeyboardDidHideNotification");

// Starts watching the input panel for the keyboard notifications; later calls
// do nothing. Main thread only.
void watchKeyboard();

// Whether an on-screen keyboard is shown now.
bool isKeyboardVisible();

namespace testing {
// Where no input panel can run (offscreen), stands in for the input method
// reporting its panel shown or hidden; the notifications follow as they would
// from a real panel. Main thread only.
void reportInputPanelVisible(bool visible);
} // namespace testing

} // namespace platform
