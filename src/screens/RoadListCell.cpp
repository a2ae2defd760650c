/*
 * Builds camera rows either in code or from the interface file "RoadListCell". A row loaded from
 * the file can be cloned without reading the file again.
 */
#include "screens/RoadListCell.h"

#include "platform/uikit/WidgetCopy.h"
#include "screens/NibCell.h"

RoadListCell::RoadListCell(Style, const QString &reuseIdentifier, QWidget *parent)
    : CameraCell(reuseIdentifier, parent)
{
    // Only the code-built path creates its views; the FromNib constructor leaves them to the
    // interface file or to copyCell.
    buildViews();
}

RoadListCell::RoadListCell(FromNib, QWidget *parent) : CameraCell(QString(), parent) {}

RoadListCell *RoadListCell::_cellFromNib()
{
    return cellFromNib<RoadListCell>(
        QStringLiteral("RoadListCell"), [](QWidget *parent) { return new RoadListCell(FromNib{}, parent); },
        [](RoadListCell *cell) { return cell->readyFromNib(); });
}

RoadListCell *RoadListCell::copyCell() const
{
    auto *cell = new RoadListCell(FromNib{}, nullptr);
    platform::copyWidgetLook(this, cell);
    platform::copyChildWidgets(this, cell);
    cell->setSelectionStyle(selectionStyle());
    // If the copied children cannot be taken as outlets, the half-built cell is deleted and
    // nullptr is returned.
    if (!cell->takeOutlets(false)) {
        delete cell;
        return nullptr;
    }
    // The copy's actions are connected to the copy itself.
    platform::UiLoader::connectActions(cell, cell);
    return cell;
}

void RoadListCell::tellDelegate()
{
    // A delegate that is not a RoadListCellDelegate, or one already destroyed, gets no notice.
    if (auto *d = dynamic_cast<RoadListCellDelegate *>(delegate_.data()))
        d->favSelected(this);
}
