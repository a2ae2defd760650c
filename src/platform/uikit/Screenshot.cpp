/*
 * Renders a widget to an image after pending events run, and can save that image as PNG; a null
 * widget gives a null image and false.
 */
#include "platform/uikit/Screenshot.h"

#include <QCoreApplication>
#include <QWidget>

namespace platform {

QImage renderWidget(QWidget *widget)
{
    if (!widget)
        return {};
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

bool saveScreenshot(QWidget *widget, const QString &path)
{
    const QImage image = renderWidget(widget);
    return !image.isNull() && image.save(path, "PNG");
}

} // namespace platform
