#include "platform/uikit/UITableViewCell.h"

#include <QPainter>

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

void UITableViewCell::paintEvent(QPaintEvent *)
{
    if (!selected_ || selectedBackground_ || selectionStyle_ == SelectionStyleNone)
        return;
    QPainter p(this);
    p.fillRect(rect(), selectionStyle_ == SelectionStyleBlue ? QColor(40, 110, 220) : QColor(170, 170, 170));
}

} // namespace platform
