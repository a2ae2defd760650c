/*
 * An image button for the tab bar: a normal and a selected background image, an on flag mirrored
 * into the selected state, and clicks passed to a delegate, if one is set.
 */
#include "GTabTabItem.h"

#include "platform/uikit/UIImage.h"

using platform::UIImage;

GTabTabItem::GTabTabItem(const QRect &frame, const QString &normalImage, const QString &selectedImage,
                         QWidget *parent)
    : platform::UIButton(parent)
{
    setGeometry(frame);
    setBackgroundImage(UIImage::imageNamed(normalImage), Normal);
    setBackgroundImage(UIImage::imageNamed(selectedImage), Selected);
    connect(this, &QAbstractButton::clicked, this, &GTabTabItem::buttonPressed);
}

void GTabTabItem::toggleOn(bool on)
{
    on_ = on;
    setSelected(on_);
}

void GTabTabItem::buttonPressed()
{
    if (delegate_)
        delegate_->selectedItem(this);
}
