/*
 * Builds and fills a camera row, either in code or from an interface file. Text sizes are measured
 * with the same fonts and widths as the labels, so heights computed ahead match the filled cell.
 * initWithVarlo grows the labels, moves the second line and the split line, and enlarges the cell.
 * The favourite star toggles through CoreManager and reports to the favChanged callback and then
 * to the subclass delegate. Row pictures come from one process-wide cache.
 */
#include "screens/CameraCell.h"

#include "core/manager/CoreManager.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabelExt.h"
#include "platform/uikit/UiLoader.h"

#include <QHash>
#include <QLabel>

using platform::UIButton;
using platform::UIImage;
using platform::UIImageView;

// The few pictures every row shows, read once: a screen may fill a thousand
// rows at a time, and reading each picture anew for each of them would keep
// the user waiting. Cells are made and filled on the main thread only.
QImage CameraCell::rowImage(const QString &name)
{
    // Never evicted; each distinct name is read from disk once and then returned from memory.
    static QHash<QString, QImage> images;
    auto it = images.constFind(name);
    if (it == images.constEnd())
        it = images.insert(name, UIImage::imageNamed(name));
    return *it;
}

namespace {
QImage starImage(bool faved)
{
    return CameraCell::rowImage(faved ? QStringLiteral("Favorites-a.png") : QStringLiteral("Favorites-b.png"));
}

// Maps typeCode "1" to the load icon and "2" to the ruyou icon. Any other code, or none, gets the
// event icon.
QString iconName(const Varlo &varlo)
{
    const QString code = varlo.typeCode.value_or(QString());
    if (code == QLatin1String("1"))
        return QStringLiteral("load_icon.png");
    if (code == QLatin1String("2"))
        return QStringLiteral("ruyou_icon.png");
    return QStringLiteral("action_icon.png");
}
} // namespace

CameraCell::CameraCell(const QString &reuseIdentifier, QWidget *parent) : UITableViewCell(reuseIdentifier, parent) {}

double CameraCell::cellSubHeight(const Varlo &varlo)
{
    const QString name = varlo.puName.value_or(QString());
    // Example: if the name wraps to 48 points, the result is 24; a name that fits in 18 points
    // gives -6.
    return platform::sizeWithFont(name, platform::UIFont::boldSystemFontOfSize(15), QSizeF(206, 1000)).height() - 24;
}

void CameraCell::measureAhead(const Varlo &varlo, const std::optional<GeoPosition> &from)
{
    // The two labels' fonts and widths as the cells have them.
    platform::sizeWithFont(varlo.puName.value_or(QString()), platform::UIFont::boldSystemFontOfSize(15),
                           QSizeF(206, 1000));
    // Both results are discarded: the measuring itself is what is wanted. The widths (206 and 232)
    // and fonts match the labels that buildViews creates.
    platform::sizeWithFont(varlo.getLableString(from), platform::UIFont::systemFontOfSize(13), QSizeF(232, 1000));
}

void CameraCell::buildViews()
{
    // Base 320 x 71 cell; initWithVarlo reads this height as the starting point before growing.
    setGeometry(0, 0, 320, 71);
    buildBackground();

    iconBtn = new UIButton(this);
    iconBtn->setObjectName(QStringLiteral("iconBtn"));
    iconBtn->setGeometry(13, 4, 50, 50);

    lb_varloName = platform::newLabel(this);
    lb_varloName->setObjectName(QStringLiteral("lb_varloName"));
    lb_varloName->setGeometry(71, 8, 206, 24);
    lb_varloName->setFont(platform::UIFont::boldSystemFontOfSize(15));
    lb_varloName->setStyleSheet(QStringLiteral("color: #1c2736; background: transparent;"));

    lb_lable = platform::newLabel(this);
    lb_lable->setObjectName(QStringLiteral("lb_lable"));
    lb_lable->setGeometry(71, 40, 232, 20);
    lb_lable->setFont(platform::UIFont::systemFontOfSize(13));
    lb_lable->setStyleSheet(QStringLiteral("color: #5d6b7e; background: transparent;"));

    btn_fav = new UIButton(this);
    btn_fav->setObjectName(QStringLiteral("btn_fav"));
    btn_fav->setGeometry(272, 4, 29, 40);
    // Starts with the Favorites-a star in both states; initWithVarlo switches to the camera's real
    // state.
    btn_fav->setImage(rowImage(QStringLiteral("Favorites-a.png")), UIButton::Normal);
    btn_fav->setImage(rowImage(QStringLiteral("Favorites-a.png")), UIButton::Highlighted);
    connect(btn_fav, &QAbstractButton::clicked, this, &CameraCell::favSelected);

    splitLineView = new UIImageView(rowImage(QStringLiteral("homelistsplit.png")), this);
    splitLineView->setObjectName(QStringLiteral("splitLineView"));
    // The position comes from the subclass, since home and road rows place their split line
    // differently.
    splitLineView->setGeometry(splitLineFrame());
    setSelectionStyle(SelectionStyleNone);
}

void CameraCell::applyRowPattern()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, QBrush(rowImage(QStringLiteral("homelistback.png"))));
    setPalette(pal);
}

bool CameraCell::takeOutlets(bool style)
{
    if (style)
        styleBackground();
    // Outlets are found by object name, so the interface file's names must match those that
    // buildViews sets.
    iconBtn = findChild<UIButton *>(QStringLiteral("iconBtn"));
    lb_varloName = findChild<QLabel *>(QStringLiteral("lb_varloName"));
    lb_lable = findChild<QLabel *>(QStringLiteral("lb_lable"));
    btn_fav = findChild<UIButton *>(QStringLiteral("btn_fav"));
    splitLineView = findChild<UIImageView *>(QStringLiteral("splitLineView"));
    backView = findChild<UIImageView *>(QStringLiteral("backView"));
    if (style && lb_varloName)
        lb_varloName->setFont(platform::UIFont::boldSystemFontOfSize(15));
    if (style && lb_lable)
        lb_lable->setFont(platform::UIFont::systemFontOfSize(13));
    // backView is looked up but not required, because only HomeListCell has one.
    return iconBtn && lb_varloName && lb_lable && btn_fav && splitLineView;
}

bool CameraCell::readyFromNib()
{
    if (!takeOutlets())
        return false;
    // Wires the interface file's declared actions to this cell, so the star button reaches
    // favSelected.
    platform::UiLoader::connectActions(this, this);
    setSelectionStyle(SelectionStyleNone);
    return true;
}

QPair<int, int> CameraCell::textHeights(const Varlo &varlo, const std::optional<GeoPosition> &from) const
{
    // As platform::reSizeMake sizes the labels.
    auto measured = [](const QLabel *label, const QString &text) {
        // Heights are truncated to int, the same way the labels receive them when resized.
        return int(platform::sizeWithFont(text, label->font(), QSizeF(label->width(), 1000)).height());
    };
    return {measured(lb_varloName, varlo.puName.value_or(QString())), measured(lb_lable, varlo.getLableString(from))};
}

int CameraCell::heightFilledWith(const QPair<int, int> &textHeights) const
{
    // As initWithVarlo grows the cell: a shorter name or second line never shrinks it.
    return height() + std::max(0, textHeights.first - lb_varloName->height())
           + std::max(0, textHeights.second - lb_lable->height());
}

void CameraCell::initWithVarlo(const Varlo &varlo, const QString &)
{
    varlo_ = varlo;
    // Heights are captured before resizing; all growth below is measured against them.
    const int cellHeight = height();
    const int nameHeight = lb_varloName->height();
    const int lineHeight = lb_lable->height();

    lb_varloName->setText(varlo.puName.value_or(QString()));
    platform::reSizeMake(lb_varloName);
    // May be negative when the name is shorter than the label was; the second line then moves up
    // by that amount.
    int nameGrowth = lb_varloName->height() - nameHeight;

    lb_lable->setText(varlo.getLableString());
    platform::reSizeMake(lb_lable);
    const int lineGrowth = std::max(0, lb_lable->height() - lineHeight);

    // Example: the name label going from 24 to 48 moves the second line down 24; going from 24 to
    // 18 moves it up 6.
    lb_lable->setGeometry(lb_lable->x(), lb_lable->y() + nameGrowth, lb_lable->width(), lb_lable->height());
    if (!splitLineFollowsShorterName())
        nameGrowth = std::max(0, nameGrowth);
    splitLineView->move(splitLineView->x(), splitLineView->y() + nameGrowth + lineGrowth);
    // The cell itself never shrinks, so growth is clamped before it is applied to the cell's
    // height.
    nameGrowth = std::max(0, nameGrowth);

    setGeometry(0, 0, width(), cellHeight + nameGrowth + lineGrowth);
    if (backView)
        backView->setGeometry(backView->x(), backView->y(), backView->width(), height());

    const QImage icon = rowImage(iconName(varlo));
    iconBtn->setImage(icon, UIButton::Normal);
    iconBtn->setImage(icon, UIButton::Highlighted);
    btn_fav->setImage(starImage(varlo.isFaved), UIButton::Normal);
}

void CameraCell::favSelected()
{
    // The star shown afterwards is read from varlo_.isFaved after this call, so it reflects
    // whatever state the CoreManager call leaves in the record.
    if (varlo_.isFaved)
        CoreManager::removeFavVarlo(varlo_);
    else
        CoreManager::addFavVarlo(varlo_);
    const QImage star = starImage(varlo_.isFaved);
    btn_fav->setImage(star, UIButton::Normal);
    btn_fav->setImage(star, UIButton::Selected);
    btn_fav->setImage(star, UIButton::Highlighted);
    // The callback receives the cell's copy before the delegate is told, so a list holding its own
    // copy can update first.
    if (favChanged)
        favChanged(varlo_);
    tellDelegate();
}
