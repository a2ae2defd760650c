/*
 * A table row widget that builds its content view and title label on first use, lays them out next
 * to an optional accessory view or a drawn disclosure chevron, and paints the row's background and
 * selection. layoutParts is the one place that sets the parts' geometry. It runs on every resize
 * and whenever the accessory changes, and textLabel calls it once the label exists. The selected
 * state lives in selected_. It is shown either by making the selected background view visible or,
 * when there is none, by a fill in paintEvent. The background and content views are lowered so
 * that widgets added later stack above them.
 */
#include "platform/uikit/UITableViewCell.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabelExt.h"

#include <QLabel>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>

namespace platform {

UITableViewCell::UITableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent), reuseIdentifier_(reuseIdentifier)
{
    // Gives the cell a row's width and height before a table sizes it; any later resize lays the
    // parts out again through resizeEvent.
    resize(320, 44);
}

void UITableViewCell::setSelectedBackgroundView(QWidget *view)
{
    // The cell owns its selected background, so the previous one is destroyed; a QPointer to a
    // view already destroyed elsewhere is null, and deleting null does nothing.
    delete selectedBackground_.data();
    selectedBackground_ = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->lower();
        view->setVisible(selected_);
    }
}

void UITableViewCell::setSelected(bool selected)
{
    selected_ = selected;
    if (selectedBackground_) {
        // Geometry and stacking are set again on every change so the background covers the current
        // rect and stays beneath the content view.
        selectedBackground_->setGeometry(rect());
        selectedBackground_->lower();
        selectedBackground_->setVisible(selected);
    }
    // Without a background view the selection is painted in paintEvent, so a repaint is needed
    // either way.
    update();
}

QWidget *UITableViewCell::contentView()
{
    // Created on the first call only; once it exists, paintEvent draws the white row and its
    // separator.
    if (!contentView_) {
        contentView_ = new QWidget(this);
        contentView_->setObjectName(QStringLiteral("contentView"));
        contentView_->setGeometry(rect());
        contentView_->lower();
        contentView_->show();
        update();
    }
    return contentView_;
}

QLabel *UITableViewCell::textLabel()
{
    if (!textLabel_) {
        // Calling contentView() here means asking for the label also creates the content view.
        textLabel_ = newLabel(contentView());
        // Under the cell's own subviews of the content view.
        textLabel_->lower();
        textLabel_->show();
        textLabel_->setObjectName(QStringLiteral("textLabel"));
        textLabel_->setFont(UIFont::boldSystemFontOfSize(17));
        QPalette pal = textLabel_->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        textLabel_->setPalette(pal);
        // Gives the new label its width next to any accessory already set.
        layoutParts();
        update();
    }
    return textLabel_;
}

void UITableViewCell::setAccessoryView(QWidget *view)
{
    // Setting the current view again is ignored; otherwise the delete below would destroy the view
    // being set.
    if (accessoryView_ == view)
        return;
    delete accessoryView_.data();
    accessoryView_ = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    layoutParts();
    update();
}

void UITableViewCell::setAccessoryType(AccessoryType type)
{
    accessoryType_ = type;
    layoutParts();
    update();
}

void UITableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void UITableViewCell::layoutParts()
{
    if (contentView_)
        contentView_->setGeometry(rect());
    if (selectedBackground_)
        selectedBackground_->setGeometry(rect());
    // Worked example for a 320 by 44 cell: with a 30 by 20 accessory, right becomes 280, the
    // accessory goes to (280, 12), right becomes 274 and the label gets x 10 and width 264. With
    // only the disclosure type the width is 284, and with neither it is 300. The max keeps the
    // width at zero or more in very narrow cells.
    int right = width() - 10;
    if (accessoryView_) {
        const QSize size = accessoryView_->size();
        right -= size.width();
        accessoryView_->move(right, (height() - size.height()) / 2);
        right -= 6;
    } else if (accessoryType_ == AccessoryDisclosureIndicator) {
        right -= 16;
    }
    if (textLabel_)
        textLabel_->setGeometry(10, 0, std::max(0, right - 10), height());
}

void UITableViewCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (contentView_) {
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor(224, 224, 224));
    }
    // The plain fill is used only when no background view exists and the style is not None. Blue
    // gives the blue colour and Gray gives grey.
    if (selected_ && !selectedBackground_ && selectionStyle_ != SelectionStyleNone)
        p.fillRect(rect(), selectionStyle_ == SelectionStyleBlue ? QColor(40, 110, 220) : QColor(170, 170, 170));
    if (!accessoryView_ && accessoryType_ == AccessoryDisclosureIndicator) {
        // The chevron of a row that leads on.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(128, 128, 128), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The chevron is drawn inside the 16 points that layoutParts keeps free: at width 320, x
        // is 302, and the path runs from 298 to 304 and back, within 294 to 310.
        const double x = width() - 18;
        const double y = height() / 2.0;
        QPainterPath chevron;
        chevron.moveTo(x - 4, y - 6);
        chevron.lineTo(x + 2, y);
        chevron.lineTo(x - 4, y + 6);
        p.drawPath(chevron);
    }
}

} // namespace platform
