/*
 * Draws the spinner as twelve spokes that fade behind a current step. While animating, a QTimer
 * advances that step every 80 ms. Whether the spinner is visible follows animating_ and
 * hidesWhenStopped_, and is worked out again after each change to either.
 */
#include "platform/uikit/UIActivityIndicatorView.h"

#include <QPainter>

namespace platform {

namespace {
constexpr int kSpokes = 12;
constexpr int kStepMs = 80;
} // namespace

UIActivityIndicatorView::UIActivityIndicatorView(QWidget *parent, Style style)
    : QWidget(parent), style_(style), color_(style == Gray ? QColor(128, 128, 128) : QColor(Qt::white))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks pass through to whatever lies beneath the spinner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
        update();
    });
    // Applied at once, so a new spinner that is stopped starts hidden by default.
    updateVisibility();
}

QSize UIActivityIndicatorView::sizeHint() const
{
    return style_ == WhiteLarge ? QSize(37, 37) : QSize(20, 20);
}

void UIActivityIndicatorView::startAnimating()
{
    // Repeated calls do nothing, so the running timer is not restarted.
    if (animating_)
        return;
    animating_ = true;
    timer_.start();
    updateVisibility();
}

void UIActivityIndicatorView::stopAnimating()
{
    if (!animating_)
        return;
    animating_ = false;
    timer_.stop();
    updateVisibility();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    hidesWhenStopped_ = hides;
    updateVisibility();
}

void UIActivityIndicatorView::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void UIActivityIndicatorView::updateVisibility()
{
    setVisible(animating_ || !hidesWhenStopped_);
}

UIActivityIndicatorView *UIActivityIndicatorView::replacePlaceholder(QWidget *placeholder, Style style)
{
    if (!placeholder)
        return nullptr;
    auto *spinner = new UIActivityIndicatorView(placeholder->parentWidget(), style);
    spinner->setObjectName(placeholder->objectName());
    spinner->setGeometry(placeholder->geometry());
    // Stacked just under the placeholder before the placeholder is deleted, so the spinner takes
    // its place in the sibling order.
    spinner->stackUnder(placeholder);
    delete placeholder;
    return spinner;
}

void UIActivityIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    // Spokes run from 24% to 48% of the shorter side away from the centre: on the large 37-point
    // spinner, that is about 8.9 to 17.8.
    const qreal inner = side * 0.24;
    const qreal outer = side * 0.48;
    QPen pen(color_, qMax<qreal>(2.0, side * 0.09), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is brightest; the others trail off behind it.
        const int age = (step_ - i + kSpokes) % kSpokes;
        QColor c = color_;
        c.setAlphaF(1.0 - 0.75 * age / (kSpokes - 1));
        pen.setColor(c);
        p.setPen(pen);
        p.save();
        // Each spoke is turned 30 degrees past the last, starting straight up.
        p.rotate(i * 360.0 / kSpokes);
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        p.restore();
    }
}

} // namespace platform
