/*
 * A table cell built from the "ActionListCell" nib that shows an action's name, intro, image and a
 * split line. _cellFromNib creates it, and its setup step fails when takeOutlets cannot find all
 * four outlets by object name. initWithAction fills the texts and moves the intro and line down by
 * however much the name label grew, stretching the cell by the same amount.
 */
#include "screens/ActionListCell.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabelExt.h"
#include "screens/NibCell.h"

#include <QLabel>

ActionListCell::ActionListCell(QWidget *parent) : UITableViewCell(QString(), parent) {}

ActionListCell *ActionListCell::_cellFromNib()
{
    return cellFromNib<ActionListCell>(
        QStringLiteral("ActionListCell"), [](QWidget *parent) { return new ActionListCell(parent); },
        [](ActionListCell *cell) {
            if (!cell->takeOutlets())
                return false;
            cell->setSelectionStyle(SelectionStyleNone);
            return true;
        });
}

bool ActionListCell::takeOutlets()
{
    lb_ActionName = findChild<QLabel *>(QStringLiteral("lb_ActionName"));
    lb_ActionIntro = findChild<QLabel *>(QStringLiteral("lb_ActionIntro"));
    actionImageView = findChild<platform::UIImageView *>(QStringLiteral("actionImageView"));
    splitLineView = findChild<platform::UIImageView *>(QStringLiteral("splitLineView"));
    // The name's font is the one its height is measured in.
    if (lb_ActionName)
        lb_ActionName->setFont(platform::UIFont::boldSystemFontOfSize(15));
    // initWithAction dereferences the name, intro and split line outlets without checks, so it
    // needs this to have returned true.
    return lb_ActionName && lb_ActionIntro && actionImageView && splitLineView;
}

double ActionListCell::getCellSubHeigth(const ActionInfo &action)
{
    const QString name = action.actionName.value_or(QString());
    // Measured at width 206 with a 1000 bound, in the font takeOutlets sets; a name measuring 42
    // high gives 18.
    return platform::sizeWithFont(name, platform::UIFont::boldSystemFontOfSize(15), QSizeF(206, 1000)).height() - 24.0;
}

void ActionListCell::initWithAction(const ActionInfo &action)
{
    action_ = action;
    const int nameHeight = lb_ActionName->height();
    lb_ActionName->setText(action.actionName.value_or(QString()));
    platform::reSizeMake(lb_ActionName);
    // For example, a label 20 high that resizes to 38 gives 18: the intro and line move down 18
    // and the cell grows by 18. A shorter text gives a negative value and moves them up.
    const int growth = lb_ActionName->height() - nameHeight;

    lb_ActionIntro->move(lb_ActionIntro->x(), lb_ActionIntro->y() + growth);
    lb_ActionIntro->setText(action.intro.value_or(QString()));
    splitLineView->move(splitLineView->x(), splitLineView->y() + growth);
    setGeometry(x(), y(), width(), height() + growth);
}
