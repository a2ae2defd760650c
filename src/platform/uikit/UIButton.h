#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QMap>

namespace platform {

// A button drawn from images, with a normal, highlighted (pressed) and selected
// state, like the phone's image buttons. "Touch up inside" is clicked().
// Interface files set the images by name through the properties below.
class UIButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName)
    Q_PROPERTY(QString selectedImageName READ selectedImageName WRITE setSelectedImageName)
    Q_PROPERTY(QString highlightedImageName READ highlightedImageName WRITE setHighlightedImageName)
    Q_PROPERTY(QString backgroundImageName READ backgroundImageName WRITE setBackgroundImageName)
    Q_PROPERTY(QString selectedBackgroundImageName READ selectedBackgroundImageName WRITE setSelectedBackgroundImageName)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(QColor titleColor READ titleColor WRITE setTitleColor)

public:
    enum State { Normal = 0, Highlighted = 1, Selected = 2 };

    explicit UIButton(QWidget *parent = nullptr);

    // Virtual so that buttons which adapt their images (cropping, tinting) see
    // every image, also those set by the image loader.
    virtual void setImage(const QImage &image, State state = Normal);
    void setBackgroundImage(const QImage &image, State state = Normal);
    QImage image(State state = Normal) const { return images_.value(state); }
    QImage backgroundImage(State state = Normal) const { return backgrounds_.value(state); }
    // The image and background drawn now, after falling back to the normal state.
    QImage currentImage() const;
    QImage currentBackgroundImage() const;

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QColor titleColor() const { return titleColor_; }
    void setTitleColor(const QColor &color);

    QString imageName() const { return names_.value(QStringLiteral("image")); }
    QString selectedImageName() const { return names_.value(QStringLiteral("selectedImage")); }
    QString highlightedImageName() const { return names_.value(QStringLiteral("highlightedImage")); }
    QString backgroundImageName() const { return names_.value(QStringLiteral("background")); }
    QString selectedBackgroundImageName() const { return names_.value(QStringLiteral("selectedBackground")); }
    void setImageName(const QString &name);
    void setSelectedImageName(const QString &name);
    void setHighlightedImageName(const QString &name);
    void setBackgroundImageName(const QString &name);
    void setSelectedBackgroundImageName(const QString &name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    State drawState() const;

    QMap<int, QImage> images_;
    QMap<int, QImage> backgrounds_;
    QMap<QString, QString> names_;
    QColor titleColor_ = Qt::white;
    bool selected_ = false;
};

} // namespace platform
