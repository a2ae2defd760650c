#pragma once

#include "screens/CameraCell.h"

class RoadListCell;

class RoadListCellDelegate {
public:
    virtual ~RoadListCellDelegate() = default;
    virtual void favSelected(RoadListCell *cell) = 0;
};

// A camera row of the road, search and event screens; its background is the
// row picture repeated.
class RoadListCell : public CameraCell {
    Q_OBJECT
public:
    // The cell built in code, 320 x 71.
    RoadListCell(Style style, const QString &reuseIdentifier, QWidget *parent = nullptr);

    static double getCellSubHeigth(const Varlo &varlo) { return cellSubHeight(varlo); }

    // The cell of the interface file "RoadListCell", owned by the caller; nullptr
    // (with the reason in the log) when the file does not hold exactly one cell.
    static RoadListCell *_cellFromNib();

    // A new cell like this one as it came from its interface file (call it
    // on a cell not yet filled), without reading the file again. Owned by the
    // caller; the delegate is not copied.
    RoadListCell *copyCell() const;

private:
    struct FromNib {};
    RoadListCell(FromNib, QWidget *parent);

    // No background view: the row picture repeated, in code and from the
    // interface file alike; the split line never moves up.
    void buildBackground() override { applyRowPattern(); }
    void styleBackground() override { applyRowPattern(); }
    QRect splitLineFrame() const override { return QRect(3, 64, 307, 2); }
    bool splitLineFollowsShorterName() const override { return false; }
    void tellDelegate() override;
};
