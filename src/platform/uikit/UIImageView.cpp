/*
 * A widget that paints one image, either stretched over itself or at natural size in the centre.
 * The image can be given directly or loaded by name through UIImage::imageNamed.
 */
#include "platform/uikit/UIImageView.h"

#include "platform/uikit/UIImage.h"

#include <QPainter>

namespace platform {

UIImageView::UIImageView(QWidget *parent) : QWidget(parent)
{
    // Mouse events pass through to whatever lies underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

UIImageView::UIImageView(const QImage &image, QWidget *parent) : UIImageView(parent)
{
    setImage(image);
    // The view takes the image's size only when it is given a real image.
    if (!image.isNull())
        resize(image.size());
}

void UIImageView::setImage(const QImage &image)
{
    image_ = image;
    update();
}

void UIImageView::setImageName(const QString &name)
{
    imageName_ = name;
    setImage(UIImage::imageNamed(name));
}

void UIImageView::setCentred(bool centred)
{
    centred_ = centred;
    update();
}

QSize UIImageView::sizeHint() const
{
    return image_.isNull() ? QSize(0, 0) : image_.size();
}

void UIImageView::paintEvent(QPaintEvent *)
{
    // A null image paints nothing, leaving the parent visible.
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (centred_) {
        // A centred image keeps its own size, so one larger than the view is clipped on all sides.
        QRect target(QPoint(0, 0), image_.size());
        target.moveCenter(rect().center());
        painter.drawImage(target, image_);
    } else {
        painter.drawImage(rect(), image_);
    }
}

} // namespace platform
