#pragma once

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace testsupport {

// Turns the wheel over a point of the window (angle in eighths of a degree,
// 120 a step; a touchpad may give pixels instead) as the window system
// delivers it: to the widget under the pointer, and on to the widgets around
// it while none takes it. Says whether one took it.
inline bool wheelAt(QWidget *window, const QPoint &at, const QPoint &angleDelta, const QPoint &pixelDelta = {})
{
    QWidget *target = window->childAt(at);
    if (!target)
        target = window;
    QWheelEvent wheel(QPointF(target->mapFrom(window, at)), QPointF(window->mapToGlobal(at)), pixelDelta, angleDelta,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Only the window system's own events travel on to the widgets around
    // (sendEvent would mark it as the program's own).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
    return wheel.isAccepted();
}

// A key pressed and let go on the keyboard, delivered as the window system
// delivers it: to the window that has the focus, there to the focused widget
// and on to the widgets around it. False when no window has the focus.
inline bool pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!QGuiApplication::focusWindow())
        return false;
    QTest::keyClick(static_cast<QWidget *>(nullptr), key, modifiers);
    return true;
}

} // namespace testsupport
