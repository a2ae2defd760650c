#include "platform/uikit/UIKeyboard.h"

#include "platform/foundation/NotificationCenter.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace platform {

namespace {

bool &shown()
{
    static bool visible = false;
    return visible;
}

// Posts only on a change: the panel staying up while the focus moves from one
// text input to the next is no new keyboard.
void panelVisibilityChanged(bool visible)
{
    if (visible == shown())
        return;
    shown() = visible;
    NotificationCenter::defaultCenter().post(visible ? kKeyboardDidShowNotification : kKeyboardDidHideNotification);
}

} // namespace

void watchKeyboard()
{
    static bool watching = false;
    if (watching || !qGuiApp)
        return;
    watching = true;
    QInputMethod *input = QGuiApplication::inputMethod();
    shown() = input->isVisible();
    QObject::connect(input, &QInputMethod::visibleChanged, qGuiApp,
                     [input] { panelVisibilityChanged(input->isVisible()); });
}

bool isKeyboardVisible()
{
    return shown();
}

namespace testing {
void reportInputPanelVisible(bool visible)
{
    panelVisibilityChanged(visible);
}
} // namespace testing

} // namespace platform
