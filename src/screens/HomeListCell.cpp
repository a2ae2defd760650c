#include "screens/HomeListCell.h"

#include "screens/NibCell.h"

HomeListCell::HomeListCell(Style, const QString &reuseIdentifier, QWidget *parent)
    : CameraCell(Kind::Home, reuseIdentifier, parent)
{
    buildViews();
}

HomeListCell::HomeListCell(FromNib, QWidget *parent) : CameraCell(Kind::Home, QString(), parent) {}

HomeListCell *HomeListCell::_cellFromNib()
{
    static const bool registered = [] {
        platform::UiLoader::registerClass(QStringLiteral("HomeListCell"),
                                          [](QWidget *parent) { return new HomeListCell(FromNib{}, parent); });
        return true;
    }();
    Q_UNUSED(registered);
    HomeListCell *cell = loadCellFromNib<HomeListCell>(QStringLiteral("HomeListCell"));
    if (!cell)
        return nullptr;
    if (!cell->takeOutlets()) {
        platform::Log::write(QStringLiteral("HomeListCell: outlets missing in the interface file"));
        delete cell;
        return nullptr;
    }
    platform::UiLoader::connectActions(cell, cell);
    cell->setSelectionStyle(SelectionStyleNone);
    return cell;
}

void HomeListCell::tellDelegate()
{
    if (auto *d = dynamic_cast<HomeListCellDelegate *>(delegate_.data()))
        d->favSelected(this);
}
