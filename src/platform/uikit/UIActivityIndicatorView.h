#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace platform {

// The turning spinner that shows work under way. Hidden while stopped unless
// told otherwise; it turns only while animating and visible.
class UIActivityIndicatorView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool hidesWhenStopped READ hidesWhenStopped WRITE setHidesWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    enum Style { WhiteLarge, White, Gray };

    explicit UIActivityIndicatorView(QWidget *parent = nullptr, Style style = WhiteLarge);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    QColor color() const { return color_; }
    void setColor(const QColor &color);

    // Puts a spinner in place of a plain placeholder widget of an interface
    // file: same parent, name, frame and stacking. The placeholder is deleted.
    static UIActivityIndicatorView *replacePlaceholder(QWidget *placeholder, Style style = WhiteLarge);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateVisibility();

    QTimer timer_;
    int step_ = 0;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    Style style_;
    QColor color_;
};

} // namespace platform
