#pragma once

#include "core/entity/ActionInfo.h"
#include "platform/uikit/UITableViewCell.h"

class QLabel;
namespace platform {
class UIImageView;
} // namespace platform

// A row of the events tab: the event's name (growing to its text) with its
// introduction under it; a longer name makes the row taller.
class ActionListCell : public platform::UITableViewCell {
    Q_OBJECT
public:
    // The cell of the interface file "ActionListCell", owned by the caller;
    // nullptr (with the reason in the log) when the file does not hold exactly
    // one cell.
    static ActionListCell *_cellFromNib();

    // The height the event's name takes beyond one 24-point line (negative for
    // a shorter name): bold system 15 wrapped within 206 x 1000, minus 24.
    static double getCellSubHeigth(const ActionInfo &action);

    // Fills the cell with the event and grows it, the introduction and the
    // separator with the name.
    void initWithAction(const ActionInfo &action);

    const ActionInfo &action() const { return action_; }

    QLabel *lb_ActionIntro = nullptr;
    QLabel *lb_ActionName = nullptr;
    platform::UIImageView *actionImageView = nullptr;
    platform::UIImageView *splitLineView = nullptr;

private:
    explicit ActionListCell(QWidget *parent);
    bool takeOutlets();

    ActionInfo action_;
};
