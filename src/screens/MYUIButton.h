#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"

// A button that fits every image it is given to its own frame: scaled to fill
// and cropped at the centre, before it is kept. The banner pictures are these.
class MYUIButton : public platform::UIButton {
    Q_OBJECT
public:
    explicit MYUIButton(QWidget *parent = nullptr) : platform::UIButton(parent) {}
    void setImage(const QImage &image, State state = Normal) override;

    int tag = 0;
};

// The image view counterpart of MYUIButton.
class MYUIImageView : public platform::UIImageView {
    Q_OBJECT
public:
    explicit MYUIImageView(QWidget *parent = nullptr) : platform::UIImageView(parent) {}
    void setImage(const QImage &image) override;
};

// A page control whose dots are two images, the current page's highlighted.
class MyPageControl : public platform::UIPageControl {
    Q_OBJECT
public:
    explicit MyPageControl(QWidget *parent = nullptr) : platform::UIPageControl(parent) {}

    QImage imagePageStateNormal() const { return normal_; }
    void setImagePageStateNormal(const QImage &image);
    QImage imagePageStateHightlighted() const { return highlighted_; }
    void setImagePageStateHightlighted(const QImage &image);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void drawDot(QPainter &painter, const QRectF &rect, bool current) override;

private:
    QImage normal_;
    QImage highlighted_;
};
