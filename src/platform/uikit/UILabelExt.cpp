#include "platform/uikit/UILabelExt.h"

#include <QFontMetrics>
#include <QLabel>

namespace platform {

void reSizeMake(QLabel *label)
{
    if (!label)
        return;
    label->setWordWrap(true);
    int height = 0;
    if (!label->text().isEmpty()) {
        const QFontMetrics metrics(label->font());
        const QRect bounds = metrics.boundingRect(QRect(0, 0, label->width(), 1000),
                                                  Qt::TextWordWrap | label->alignment(), label->text());
        height = std::min(bounds.height(), 1000);
    }
    label->setGeometry(label->x(), label->y(), label->width(), height);
}

} // namespace platform
