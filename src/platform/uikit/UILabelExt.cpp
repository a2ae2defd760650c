#include "platform/uikit/UILabelExt.h"

#include "platform/uikit/UIFont.h"

#include <QLabel>

namespace platform {

void makePlainLabel(QLabel *label)
{
    if (label)
        label->setTextFormat(Qt::PlainText);
}

QLabel *newLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(parent);
    // Plain before any text goes in: markup is never parsed, so nothing it
    // names (an image file) is ever loaded.
    makePlainLabel(label);
    label->setText(text);
    return label;
}

void reSizeMake(QLabel *label)
{
    if (!label)
        return;
    label->setWordWrap(true);
    const QSizeF size = sizeWithFont(label->text(), label->font(), QSizeF(label->width(), 1000));
    label->setGeometry(label->x(), label->y(), label->width(), int(size.height()));
}

} // namespace platform
