#include "screens/RoadListCell.h"

#include "platform/uikit/WidgetCopy.h"
#include "screens/NibCell.h"

RoadListCell::RoadListCell(Style, const QString &reuseIdentifier, QWidget *parent)
    : CameraCell(Kind::Road, reuseIdentifier, parent)
{
    buildViews();
}

RoadListCell::RoadListCell(FromNib, QWidget *parent) : CameraCell(Kind::Road, QString(), parent) {}

RoadListCell *RoadListCell::_cellFromNib()
{
    static const bool registered = [] {
        platform::UiLoader::registerClass(QStringLiteral("RoadListCell"),
                                          [](QWidget *parent) { return new RoadListCell(FromNib{}, parent); });
        return true;
    }();
    Q_UNUSED(registered);
    RoadListCell *cell = loadCellFromNib<RoadListCell>(QStringLiteral("RoadListCell"));
    if (!cell)
        return nullptr;
    if (!cell->takeOutlets()) {
        platform::Log::write(QStringLiteral("RoadListCell: outlets missing in the interface file"));
        delete cell;
        return nullptr;
    }
    platform::UiLoader::connectActions(cell, cell);
    cell->setSelectionStyle(SelectionStyleNone);
    return cell;
}

RoadListCell *RoadListCell::copyCell() const
{
    auto *cell = new RoadListCell(FromNib{}, nullptr);
    platform::copyWidgetLook(this, cell);
    platform::copyChildWidgets(this, cell);
    cell->setSelectionStyle(selectionStyle());
    if (!cell->takeOutlets(false)) {
        delete cell;
        return nullptr;
    }
    platform::UiLoader::connectActions(cell, cell);
    return cell;
}

void RoadListCell::tellDelegate()
{
    if (auto *d = dynamic_cast<RoadListCellDelegate *>(delegate_.data()))
        d->favSelected(this);
}
