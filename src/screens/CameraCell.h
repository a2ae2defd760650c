#pragma once

#include "core/entity/Varlo.h"
#include "core/manager/LastLocation.h"
#include "platform/uikit/UITableViewCell.h"

#include <QPair>
#include <QPointer>
#include <functional>

class QLabel;
namespace platform {
class UIButton;
class UIImageView;
} // namespace platform

// What HomeListCell and RoadListCell share: one camera in a row with its type
// icon, its name and second line (both wrapping), the favourite star and a
// split line; the row grows with a long name. The two differ only in the
// background and in the split line, which each says through the hooks below.
class CameraCell : public platform::UITableViewCell {
    Q_OBJECT
public:
    // The height the camera's name takes beyond one 24-point line (negative
    // for a shorter name): bold system 15 wrapped within 206 x 1000, minus 24.
    static double cellSubHeight(const Varlo &varlo);
    // Measures the texts a row of the camera will show, so that filling the
    // row later is quick. Any thread: a list's load task calls it ahead, with
    // the user's position read once for the list.
    static void measureAhead(const Varlo &varlo, const std::optional<GeoPosition> &from);

    // The heights the name and the second line take when the cell shows the
    // camera (its labels' fonts and widths), as filling the cell sizes them;
    // the distance from the position given.
    QPair<int, int> textHeights(const Varlo &varlo, const std::optional<GeoPosition> &from) const;
    // The height of this cell, not yet filled, once filled with texts of
    // those heights.
    int heightFilledWith(const QPair<int, int> &textHeights) const;

    // Fills the cell with the camera and sizes it; on a new or a reused cell.
    // The type name is not shown.
    void initWithVarlo(const Varlo &varlo, const QString &typeName);

    const Varlo &varlo() const { return varlo_; }

    // A picture of the rows, read once for the process (main thread).
    static QImage rowImage(const QString &name);

    platform::UIButton *iconBtn = nullptr;
    QLabel *lb_varloName = nullptr;
    QLabel *lb_lable = nullptr;
    platform::UIButton *btn_fav = nullptr;
    platform::UIImageView *splitLineView = nullptr;
    platform::UIImageView *backView = nullptr;  // HomeListCell only

    // Told the camera's new state after the star changed it (the record the
    // list holds is a copy of the cell's).
    std::function<void(const Varlo &varlo)> favChanged;

    // Must be a QObject implementing the subclass's delegate; not owned.
    void setDelegate(QObject *delegate) { delegate_ = delegate; }

public slots:
    // The star's action: adds or removes the favourite and tells the delegate.
    void favSelected();

protected:
    CameraCell(const QString &reuseIdentifier, QWidget *parent);

    // The views of the cell built in code.
    void buildViews();
    // Outlets of an interface file: the views found by name, given the row's
    // look unless they already have it (a copy); false when one is missing.
    bool takeOutlets(bool style = true);
    // A cell just loaded from its interface file: outlets, actions, no
    // selection look; false when an outlet is missing.
    bool readyFromNib();

    // ---- What a kind of row says for itself
    // The background of a cell built in code.
    virtual void buildBackground() = 0;
    // The row's look given to the views of an interface file.
    virtual void styleBackground() {}
    // Where a cell built in code has its split line.
    virtual QRect splitLineFrame() const = 0;
    // Whether the split line moves up with a name shorter than one line.
    virtual bool splitLineFollowsShorterName() const = 0;
    // Tells the subclass's delegate that the star changed.
    virtual void tellDelegate() = 0;

    // The row picture repeated as the cell's background.
    void applyRowPattern();

    Varlo varlo_;
    QPointer<QObject> delegate_;
};
