/*
 * Builds rows of the member's camera list from the "UserVarloListCell" interface file.
 * _cellFromNib supplies the constructor and a setup step that binds the labels and the star
 * button. initWithVarlo then stores the camera and shows its name.
 */
#include "screens/UserVarloListCell.h"

#include "platform/uikit/UIButton.h"
#include "screens/NibCell.h"

#include <QLabel>

UserVarloListCell::UserVarloListCell(QWidget *parent) : platform::UITableViewCell(QString(), parent) {}

UserVarloListCell *UserVarloListCell::_cellFromNib()
{
    // The setup step always accepts the cell once takeOutlets has run.
    return cellFromNib<UserVarloListCell>(
        QStringLiteral("UserVarloListCell"), [](QWidget *parent) { return new UserVarloListCell(parent); },
        [](UserVarloListCell *cell) {
            cell->takeOutlets();
            return true;
        });
}

void UserVarloListCell::takeOutlets()
{
    // findChild searches all descendants by object name; a name missing from the file leaves its
    // member null.
    lb_typeName = findChild<QLabel *>(QStringLiteral("lb_typeName"));
    lb_varloName = findChild<QLabel *>(QStringLiteral("lb_varloName"));
    lb_lable = findChild<QLabel *>(QStringLiteral("lb_lable"));
    btn_fav = findChild<platform::UIButton *>(QStringLiteral("btn_fav"));
    // The interface file draws the row's own background.
    setAttribute(Qt::WA_StyledBackground);
    // The selected background is a plain white widget handed to the cell.
    auto *selected = new QWidget;
    selected->setStyleSheet(QStringLiteral("background: white;"));
    selected->setAttribute(Qt::WA_StyledBackground);
    setSelectedBackgroundView(selected);
}

void UserVarloListCell::initWithVarlo(const Varlo &varlo, const QString &)
{
    // The whole record is kept for varlo(); a missing name shows as empty text.
    varlo_ = varlo;
    if (lb_varloName)
        lb_varloName->setText(varlo.puName.value_or(QString()));
}
