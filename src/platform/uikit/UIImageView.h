#pragma once

#include <QImage>
#include <QWidget>

namespace platform {

// Shows one image, stretched over the view (the phone's default), or at its own
// size in the centre. Interface files name the image through imageName.
class UIImageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName)
    Q_PROPERTY(bool centred READ isCentred WRITE setCentred)

public:
    explicit UIImageView(QWidget *parent = nullptr);
    explicit UIImageView(const QImage &image, QWidget *parent = nullptr);

    QImage image() const { return image_; }
    virtual void setImage(const QImage &image);
    QString imageName() const { return imageName_; }
    void setImageName(const QString &name);
    bool isCentred() const { return centred_; }
    void setCentred(bool centred);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    QString imageName_;
    bool centred_ = false;
};

} // namespace platform
