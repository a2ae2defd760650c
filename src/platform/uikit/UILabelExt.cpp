#include "platform/uikit/UILabelExt.h"

#include "platform/uikit/UIFont.h"

#include <QLabel>

namespace platform {

void reSizeMake(QLabel *label)
{
    if (!label)
        return;
    label->setWordWrap(true);
    const QSizeF size = sizeWithFont(label->text(), label->font(), QSizeF(label->width(), 1000));
    label->setGeometry(label->x(), label->y(), label->width(), int(size.height()));
}

} // namespace platform
