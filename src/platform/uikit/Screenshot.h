#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace platform {

// Renders a widget (a window or a screen's view) as it looks now, after pending
// events have been handled; works offscreen.
QImage renderWidget(QWidget *widget);
bool saveScreenshot(QWidget *widget, const QString &path);

} // namespace platform
