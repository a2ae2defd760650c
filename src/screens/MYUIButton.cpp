/*
 * Fits images to a widget's current size before passing them to the base classes, and draws
 * page-control dots from two images when either one is set.
 */
#include "screens/MYUIButton.h"

#include "platform/uikit/UIImage.h"

#include <QPainter>

using platform::UIImage;

void MYUIButton::setImage(const QImage &image, State state)
{
    // The fit uses the size at the time of the call, so a later resize does not refit the image; a
    // null image passes through unchanged.
    platform::UIButton::setImage(
        image.isNull() ? image : UIImage::imageByScalingAndCroppingForSize(image, QSizeF(size())), state);
}

void MYUIImageView::setImage(const QImage &image)
{
    platform::UIImageView::setImage(
        image.isNull() ? image : UIImage::imageByScalingAndCroppingForSize(image, QSizeF(size())));
}

void MyPageControl::setImagePageStateNormal(const QImage &image)
{
    normal_ = image;
    update();
}

void MyPageControl::setImagePageStateHightlighted(const QImage &image)
{
    highlighted_ = image;
    update();
}

void MyPageControl::mouseReleaseEvent(QMouseEvent *event)
{
    platform::UIPageControl::mouseReleaseEvent(event);
    update();
}

void MyPageControl::drawDot(QPainter &painter, const QRectF &rect, bool current)
{
    // With neither image set the base dots are drawn; with only one set, dots of the other state
    // are left blank.
    if (normal_.isNull() && highlighted_.isNull()) {
        platform::UIPageControl::drawDot(painter, rect, current);
        return;
    }
    const QImage &image = current ? highlighted_ : normal_;
    if (!image.isNull()) {
        QRectF target(QPointF(0, 0), image.size());
        target.moveCenter(rect.center());
        painter.drawImage(target, image);
    }
}
