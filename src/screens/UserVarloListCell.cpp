#include "screens/UserVarloListCell.h"

#include "platform/uikit/UIButton.h"
#include "screens/NibCell.h"

#include <QLabel>

UserVarloListCell::UserVarloListCell(QWidget *parent) : platform::UITableViewCell(QString(), parent) {}

UserVarloListCell *UserVarloListCell::_cellFromNib()
{
    static const bool registered = [] {
        platform::UiLoader::registerClass(QStringLiteral("UserVarloListCell"),
                                          [](QWidget *parent) { return new UserVarloListCell(parent); });
        return true;
    }();
    Q_UNUSED(registered);
    UserVarloListCell *cell = loadCellFromNib<UserVarloListCell>(QStringLiteral("UserVarloListCell"));
    if (!cell)
        return nullptr;
    cell->lb_typeName = cell->findChild<QLabel *>(QStringLiteral("lb_typeName"));
    cell->lb_varloName = cell->findChild<QLabel *>(QStringLiteral("lb_varloName"));
    cell->lb_lable = cell->findChild<QLabel *>(QStringLiteral("lb_lable"));
    cell->btn_fav = cell->findChild<platform::UIButton *>(QStringLiteral("btn_fav"));
    // The interface file draws the row's own background.
    cell->setAttribute(Qt::WA_StyledBackground);
    auto *selected = new QWidget;
    selected->setStyleSheet(QStringLiteral("background: white;"));
    selected->setAttribute(Qt::WA_StyledBackground);
    cell->setSelectedBackgroundView(selected);
    return cell;
}

void UserVarloListCell::initWithVarlo(const Varlo &varlo, const QString &)
{
    varlo_ = varlo;
    if (lb_varloName)
        lb_varloName->setText(varlo.puName.value_or(QString()));
}
