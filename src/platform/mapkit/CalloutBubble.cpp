/*
 * Shows one pin's title, subtitle and right accessory in a dark rounded bubble with a downward
 * pointer. showFor copies the pin's texts and borrows its accessory widget by reparenting it into
 * the bubble, then sizes everything with layoutContent. dismiss hands the accessory back to the
 * pin and hides the bubble. The caller then places the pointer's tip with placeAt, which relies on
 * the size layoutContent has set. A left press followed by a release inside the bubble emits
 * tapped for the shown pin.
 */
#include "platform/mapkit/CalloutBubble.h"

#include "platform/mapkit/Annotation.h"
#include "platform/mapkit/AnnotationView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {
// Height of the pointer below the body. paintEvent also uses it as half the pointer's base, so the
// base spans 20 pixels.
constexpr int kPointerHeight = 10;
constexpr int kPadding = 8;
// The bubble is never narrower than this, even with short texts and no accessory.
constexpr int kMinWidth = 80;
} // namespace

CalloutBubble::CalloutBubble(QWidget *parent)
    : QWidget(parent), title_(new QLabel(this)), subtitle_(new QLabel(this))
{
    // Only the painted path is drawn, so the corners and the area beside the pointer stay
    // see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // The callout shows a camera's name and address from the server: as text.
    title_->setTextFormat(Qt::PlainText);
    subtitle_->setTextFormat(Qt::PlainText);
    title_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    subtitle_->setStyleSheet(QStringLiteral("color: #dddddd;"));
    // Taps on the texts belong to the bubble.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stays hidden until showFor gives it content.
    hide();
}

void CalloutBubble::showFor(AnnotationView *view)
{
    // Returns any accessory borrowed from the previous pin before taking the new one.
    dismiss();
    view_ = view;
    if (!view)
        return;
    const auto &annotation = view->annotation();
    title_->setText(annotation ? annotation->title() : QString());
    subtitle_->setText(annotation ? annotation->subtitle() : QString());
    // An empty subtitle is hidden, so layoutContent counts neither its width nor its height.
    subtitle_->setVisible(!subtitle_->text().isEmpty());
    accessory_ = view->rightCalloutAccessoryView();
    if (accessory_) {
        // Reparenting moves the accessory out of the pin and into the bubble; dismiss moves it
        // back.
        accessory_->setParent(this);
        accessory_->show();
    }
    layoutContent();
    show();
    raise();
}

void CalloutBubble::dismiss()
{
    // The accessory goes back only while the pin still exists and still names it as its accessory;
    // otherwise the widget keeps the bubble as its parent.
    if (accessory_ && view_ && view_->rightCalloutAccessoryView() == accessory_) {
        accessory_->hide();
        accessory_->setParent(view_);
    }
    accessory_ = nullptr;
    view_ = nullptr;
    hide();
}

void CalloutBubble::layoutContent()
{
    title_->adjustSize();
    subtitle_->adjustSize();
    // Example: title 120 wide, visible subtitle 90, accessory 30x30. Width is max(80, 24 + 120 +
    // 30) = 174. A text height of 16 + 14 = 30 gives a content height of 30 and a total height of
    // 30 + 16 + 10 = 56.
    const int textWidth = std::max(title_->width(), subtitle_->isVisible() ? subtitle_->width() : 0);
    const int textHeight = title_->height() + (subtitle_->isVisible() ? subtitle_->height() : 0);
    const QSize accessory = accessory_ ? accessory_->size() : QSize();
    const int contentHeight = std::max(textHeight, accessory.height());
    const int width = std::max(kMinWidth, kPadding * 3 + textWidth + accessory.width());
    resize(width, contentHeight + 2 * kPadding + kPointerHeight);
    // The text block and the accessory are each centred vertically within the content height.
    const int top = kPadding + (contentHeight - textHeight) / 2;
    title_->move(kPadding, top);
    subtitle_->move(kPadding, top + title_->height());
    if (accessory_)
        accessory_->move(width - kPadding - accessory.width(), kPadding + (contentHeight - accessory.height()) / 2);
}

void CalloutBubble::placeAt(const QPointF &tip)
{
    // Puts the widget's bottom centre, where the pointer's tip is drawn, on tip. The size must
    // already be set by layoutContent.
    move(qRound(tip.x() - width() / 2.0), qRound(tip.y() - height()));
}

void CalloutBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half-pixel insets keep the 1-pixel outline on pixel centres. The body ends kPointerHeight
    // above the bottom, which leaves room for the pointer.
    const QRectF body(0.5, 0.5, width() - 1.0, height() - kPointerHeight - 1.0);
    QPainterPath path;
    path.addRoundedRect(body, 7, 7);
    QPainterPath pointer;
    const double cx = width() / 2.0;
    // The pointer's base starts one pixel inside the body, so the union leaves no seam.
    pointer.moveTo(cx - kPointerHeight, body.bottom() - 1);
    pointer.lineTo(cx, height() - 0.5);
    pointer.lineTo(cx + kPointerHeight, body.bottom() - 1);
    pointer.closeSubpath();
    path = path.united(pointer);
    painter.setPen(QPen(QColor(40, 40, 40, 230), 1));
    // Nearly opaque: pins behind the bubble must not show through its text.
    painter.setBrush(QColor(16, 16, 16, 235));
    painter.drawPath(path);
}

void CalloutBubble::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms a tap; any other button clears the flag.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void CalloutBubble::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press, then a release inside the bubble while a pin is shown. Accepting
    // both events keeps them from reaching the map underneath.
    if (pressed_ && rect().contains(event->position().toPoint()) && view_)
        emit tapped(view_);
    pressed_ = false;
    event->accept();
}

} // namespace platform
