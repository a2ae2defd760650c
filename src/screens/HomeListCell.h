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

    // Must be a QObject implementing HomeListCellDelegate; not owned.
    void setDelegate(QObject *delegate) { delegate_ = delegate; }

private:
    struct FromNib {};
    HomeListCell(FromNib, QWidget *parent);
    void tellDelegate() override;

    QPointer<QObject> delegate_;
};
