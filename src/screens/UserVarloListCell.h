#pragma once

#include "core/entity/Varlo.h"
#include "platform/uikit/UITableViewCell.h"

class QLabel;
namespace platform {
class UIButton;
}

// A row of the member's camera list: the camera's name.
class UserVarloListCell : public platform::UITableViewCell {
    Q_OBJECT
public:
    explicit UserVarloListCell(QWidget *parent = nullptr);

    // The cell of the interface file "UserVarloListCell", owned by the caller;
    // nullptr (with the reason in the log) when the file does not hold exactly
    // one such cell.
    static UserVarloListCell *_cellFromNib();

    // Shows the camera; the type name is not shown.
    void initWithVarlo(const Varlo &varlo, const QString &typeName);
    const Varlo &varlo() const { return varlo_; }

    QLabel *lb_typeName = nullptr;
    QLabel *lb_varloName = nullptr;
    QLabel *lb_lable = nullptr;
    platform::UIButton *btn_fav = nullptr;

private:
    // The interface file's labels and star (any may be missing) and the row's look.
    void takeOutlets();

    Varlo varlo_;
};
