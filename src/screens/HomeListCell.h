#pragma once

#include "screens/CameraCell.h"

class HomeListCell;

class HomeListCellDelegate {
public:
    virtual ~HomeListCellDelegate() = default;
    virtual void favSelected(HomeListCell *cell) = 0;
};

// A camera row of the home screen, on its row background.
class HomeListCell : public CameraCell {
    Q_OBJECT
public:
    // The cell built in code, 320 x 71.
    HomeListCell(Style style, const QString &reuseIdentifier, QWidget *parent = nullptr);

    static double getCellSubHeigth(const Varlo &varlo) { return cellSubHeight(varlo); }

    // The cell of the interface file "HomeListCell", owned by the caller; nullptr
    // (with the reason in the log) when the file does not hold exactly one cell.
    static HomeListCell *_cellFromNib();

private:
    struct FromNib {};
    HomeListCell(FromNib, QWidget *parent);

    // A background view of its own; the split line follows a shorter name.
    void buildBackground() override;
    QRect splitLineFrame() const override { return QRect(7, 69, 307, 2); }
    bool splitLineFollowsShorterName() const override { return true; }
    void tellDelegate() override;
};
