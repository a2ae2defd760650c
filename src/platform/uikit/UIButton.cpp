/*
 * Paints an image button from per-state images and backgrounds. The state comes from press and
 * selection, and a state with no image falls back to the normal one. The named-image setters
 * remember the name under a fixed key for the property getters, load it through
 * UIImage::imageNamed, and then go through setImage or setBackgroundImage, so an override of
 * setImage sees those images too. Each setter calls update(), so the next paint uses the new
 * value.
 */
#include "platform/uikit/UIButton.h"

#include "platform/uikit/UIImage.h"

#include <QPainter>

namespace platform {

UIButton::UIButton(QWidget *parent) : QAbstractButton(parent)
{
    // NoFocus: clicking the button never takes keyboard focus from a text input.
    setFocusPolicy(Qt::NoFocus);
}

void UIButton::setImage(const QImage &image, State state)
{
    // The map is keyed by State as an int. A null image stored here behaves like no image, because
    // currentImage then falls back to Normal.
    images_[state] = image;
    update();
}

void UIButton::setBackgroundImage(const QImage &image, State state)
{
    backgrounds_[state] = image;
    update();
}

void UIButton::setSelected(bool selected)
{
    // An unchanged value causes no repaint.
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void UIButton::setTitleColor(const QColor &color)
{
    titleColor_ = color;
    update();
}

void UIButton::setImageName(const QString &name)
{
    names_[QStringLiteral("image")] = name;
    // A name that cannot be read stores a null image, so the Normal state draws no image.
    setImage(UIImage::imageNamed(name), Normal);
}

void UIButton::setSelectedImageName(const QString &name)
{
    names_[QStringLiteral("selectedImage")] = name;
    setImage(UIImage::imageNamed(name), Selected);
}

void UIButton::setHighlightedImageName(const QString &name)
{
    names_[QStringLiteral("highlightedImage")] = name;
    setImage(UIImage::imageNamed(name), Highlighted);
}

void UIButton::setBackgroundImageName(const QString &name)
{
    names_[QStringLiteral("background")] = name;
    setBackgroundImage(UIImage::imageNamed(name), Normal);
}

void UIButton::setSelectedBackgroundImageName(const QString &name)
{
    names_[QStringLiteral("selectedBackground")] = name;
    setBackgroundImage(UIImage::imageNamed(name), Selected);
}

// Pressed wins over selected: a selected button held down draws its Highlighted images.
UIButton::State UIButton::drawState() const
{
    if (isDown())
        return Highlighted;
    return selected_ ? Selected : Normal;
}

QImage UIButton::currentImage() const
{
    const QImage image = images_.value(drawState());
    // A state without its own image uses Normal's. For example, a selected button that has only a
    // Normal image draws that image.
    return image.isNull() ? images_.value(Normal) : image;
}

QImage UIButton::currentBackgroundImage() const
{
    const QImage image = backgrounds_.value(drawState());
    return image.isNull() ? backgrounds_.value(Normal) : image;
}

QSize UIButton::sizeHint() const
{
    // The size comes from the normal background first, then the normal image, and otherwise is 44
    // x 44.
    if (const QImage bg = backgrounds_.value(Normal); !bg.isNull())
        return bg.size();
    if (const QImage img = images_.value(Normal); !img.isNull())
        return img.size();
    return QSize(44, 44);
}

void UIButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const QImage bg = currentBackgroundImage(); !bg.isNull())
        painter.drawImage(rect(), bg);
    if (const QImage img = currentImage(); !img.isNull()) {
        // Images are only scaled down, never up, because boundedTo caps the box at the image's own
        // size. For example, a 100x50 image in a 40x40 button becomes 40x20, centred.
        const QSize drawn = img.size().scaled(size().boundedTo(img.size()), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), drawn);
        target.moveCenter(rect().center());
        painter.drawImage(target, img);
    }
    if (!text().isEmpty()) {
        // A disabled button draws its title in gray, whatever titleColor_ is.
        painter.setPen(isEnabled() ? titleColor_ : QColor(Qt::gray));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
    // When there is no highlighted art, a press still shows: black at alpha 50 is laid over the
    // whole button.
    if (isDown() && backgrounds_.value(Highlighted).isNull() && images_.value(Highlighted).isNull())
        painter.fillRect(rect(), QColor(0, 0, 0, 50));
}

} // namespace platform
