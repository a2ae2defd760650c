#include "platform/uikit/UIFont.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <cmath>

namespace platform {

QFont UIFont::systemFontOfSize(double size)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(qMax(1, qRound(size)));
    font.setBold(false);
    return font;
}

QFont UIFont::boldSystemFontOfSize(double size)
{
    QFont font = systemFontOfSize(size);
    font.setBold(true);
    return font;
}

QSizeF sizeWithFont(const QString &text, const QFont &font, const QSizeF &constrainedToSize)
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, constrainedToSize.width(), constrainedToSize.height()),
                                               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    // Whole points, rounded up, so a label sized from it never clips its last line.
    return QSizeF(std::ceil(qMin(bounds.width(), constrainedToSize.width())),
                  std::ceil(qMin(bounds.height(), constrainedToSize.height())));
}

} // namespace platform
