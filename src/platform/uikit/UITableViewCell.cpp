#include "platform/uikit/UITableViewCell.h"

#include <QLabel>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>

namespace platform {

UITableViewCell::UITableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent), reuseIdentifier_(reuseIdentifier)
{
    resize(320, 44);
}

void UITableViewCell::setSelectedBackgroundView(QWidget *view)
{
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
        selectedBackground_->setGeometry(rect());
        selectedBackground_->lower();
        selectedBackground_->setVisible(selected);
    }
    update();
}

QWidget *UITableViewCell::contentView()
{
    if (!contentView_) {
        contentView_ = new QWidget(this);
        contentView_->setObjectName(QStringLiteral("contentView"));
        contentView_->setGeometry(rect());
        contentView_->show();
        update();
    }
    return contentView_;
}

QLabel *UITableViewCell::textLabel()
{
    if (!textLabel_) {
        QWidget *content = contentView();
        textLabel_ = new QLabel(content);
        textLabel_->setObjectName(QStringLiteral("textLabel"));
        textLabel_->setStyleSheet(QStringLiteral("background: transparent; color: black; font-size: 17px; font-weight: bold;"));
        textLabel_->setGeometry(10, 0, std::max(0, width() - 40), height());
        textLabel_->lower();
        textLabel_->show();
    }
    return textLabel_;
}

void UITableViewCell::setAccessoryType(AccessoryType type)
{
    accessory_ = type;
    update();
}

void UITableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (contentView_)
        contentView_->setGeometry(rect());
    if (textLabel_)
        textLabel_->setGeometry(10, 0, std::max(0, width() - 40), height());
    if (selectedBackground_)
        selectedBackground_->setGeometry(rect());
}

void UITableViewCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (contentView_) {
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor(217, 222, 229));
    }
    if (selected_ && !selectedBackground_ && selectionStyle_ != SelectionStyleNone)
        p.fillRect(rect(), selectionStyle_ == SelectionStyleBlue ? QColor(40, 110, 220) : QColor(170, 170, 170));
    if (accessory_ == AccessoryDisclosureIndicator) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(140, 148, 160), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double x = width() - 20;
        const double y = height() / 2.0;
        QPainterPath chevron;
        chevron.moveTo(x - 4, y - 6);
        chevron.lineTo(x + 2, y);
        chevron.lineTo(x - 4, y + 6);
        p.drawPath(chevron);
    }
}

} // namespace platform
