/*
 * Builds a search field from a frameless, rounded QLineEdit with a painted magnifier action and a
 * hidden cancel button, drawn over a vertical gradient of the tint colour. Return in the field
 * goes through tapSearchButton, the cancel button's clicks through tapCancelButton, and the user's
 * edits to the delegate's textDidChange. Each of these looks the delegate up afresh and does
 * nothing when it is gone or is not a UISearchBarDelegate. layoutParts places both parts whenever
 * the size or the cancel setting changes.
 */
#include "platform/uikit/UISearchBar.h"

#include "platform/uikit/UIFont.h"

#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace platform {

namespace {
// dynamic_cast yields nullptr for an object that lacks the interface, and for a delegate whose
// QPointer has gone null after it was destroyed.
UISearchBarDelegate *delegateOf(QObject *object)
{
    return dynamic_cast<UISearchBarDelegate *>(object);
}

// A 16×16 glyph: a ring in the upper left and a handle running to the lower right, on a
// transparent background so the field's white shows through.
QPixmap magnifier()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 128, 140), 2));
    p.drawEllipse(QRectF(2, 2, 8.5, 8.5));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    return pixmap;
}
} // namespace

UISearchBar::UISearchBar(QWidget *parent) : QWidget(parent)
{
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setFont(UIFont::systemFontOfSize(14));
    field_->setFrame(false);
    // The keyboard comes up when the user taps the field, not when the window opens.
    field_->setFocusPolicy(Qt::ClickFocus);
    field_->setTextMargins(2, 0, 6, 0);
    field_->addAction(QIcon(magnifier()), QLineEdit::LeadingPosition);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border-radius: 14px; color: #1d2430; }"));
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("searchCancel"));
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,40);"
                                          " border: 1px solid rgba(255,255,255,110); border-radius: 5px; }"));
    cancel_->hide();
    connect(field_, &QLineEdit::returnPressed, this, &UISearchBar::tapSearchButton);
    connect(cancel_, &QPushButton::clicked, this, &UISearchBar::tapCancelButton);
    // textEdited fires only for the user's typing, not for setText, so text set from code does not
    // reach the delegate.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (auto *d = delegateOf(delegate_))
            d->textDidChange(this, text);
    });
    resize(320, 44);
}

QString UISearchBar::text() const
{
    return field_->text();
}

void UISearchBar::setText(const QString &text)
{
    field_->setText(text);
}

QString UISearchBar::placeholder() const
{
    return field_->placeholderText();
}

void UISearchBar::setPlaceholder(const QString &text)
{
    field_->setPlaceholderText(text);
}

// Lays the parts out again at once, so the field shrinks or grows to make room for the button.
void UISearchBar::setShowsCancelButton(bool shows)
{
    showsCancel_ = shows;
    layoutParts();
}

void UISearchBar::setTintColor(const QColor &color)
{
    tint_ = color;
    update();
}

// Being first responder means that the inner field holds keyboard focus.
bool UISearchBar::isFirstResponder() const
{
    return field_->hasFocus();
}

void UISearchBar::becomeFirstResponder()
{
    field_->setFocus(Qt::OtherFocusReason);
}

void UISearchBar::resignFirstResponder()
{
    field_->clearFocus();
}

void UISearchBar::tapSearchButton()
{
    if (auto *d = delegateOf(delegate_))
        d->searchBarSearchButtonClicked(this);
}

void UISearchBar::tapCancelButton()
{
    if (auto *d = delegateOf(delegate_))
        d->searchBarCancelButtonClicked(this);
}

void UISearchBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void UISearchBar::layoutParts()
{
    // For a 320×44 bar with the cancel button, the field is min(36, 28) = 28 high at y = 8 and 320
    // − 14 − 58 = 248 wide, ending at 255. The button then sits at x = 320 − 7 − 52 = 261, leaving
    // a gap of 6.
    const int fieldHeight = std::min(height() - 8, 28);
    const int y = (height() - fieldHeight) / 2;
    const int cancelWidth = showsCancel_ ? 52 : 0;
    field_->setGeometry(7, y, width() - 14 - (showsCancel_ ? cancelWidth + 6 : 0), fieldHeight);
    cancel_->setGeometry(width() - 7 - cancelWidth, y, cancelWidth, fieldHeight);
    cancel_->setVisible(showsCancel_);
}

void UISearchBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from a lighter tint at the top to the plain tint at the bottom, with a
    // darker line along the bottom edge.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, tint_.lighter(125));
    g.setColorAt(1, tint_);
    p.fillRect(rect(), g);
    p.setPen(tint_.darker(140));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace platform
