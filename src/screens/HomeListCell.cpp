/*
 * Builds the home screen's camera row either in code, where the constructor lays out its views, or
 * from the "HomeListCell" interface file. It draws its own background image, and when its star is
 * tapped it tells a delegate only if that delegate implements HomeListCellDelegate.
 */
#include "screens/HomeListCell.h"

#include "platform/uikit/UIImageView.h"
#include "screens/NibCell.h"

HomeListCell::HomeListCell(Style, const QString &reuseIdentifier, QWidget *parent)
    : CameraCell(reuseIdentifier, parent)
{
    // Only the code-built cell builds its views here; the interface-file constructor below builds
    // none, and _cellFromNib finishes that cell with readyFromNib.
    buildViews();
}

HomeListCell::HomeListCell(FromNib, QWidget *parent) : CameraCell(QString(), parent) {}

HomeListCell *HomeListCell::_cellFromNib()
{
    return cellFromNib<HomeListCell>(
        QStringLiteral("HomeListCell"), [](QWidget *parent) { return new HomeListCell(FromNib{}, parent); },
        [](HomeListCell *cell) { return cell->readyFromNib(); });
}

void HomeListCell::buildBackground()
{
    backView = new platform::UIImageView(rowImage(QStringLiteral("homelistback.png")), this);
    backView->setObjectName(QStringLiteral("backView"));
    backView->setGeometry(4, 0, 312, 71);
}

void HomeListCell::tellDelegate()
{
    // A delegate that is null or of another type is not told about the star.
    if (auto *d = dynamic_cast<HomeListCellDelegate *>(delegate_.data()))
        d->favSelected(this);
}
