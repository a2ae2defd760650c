/*
 * Tests HomeListCell and RoadListCell, the two camera rows, each in a fresh documents directory.
 * The helpers measure names with the cells' own bold 15 font and 206-point box, so expected
 * heights follow the platform's text metrics rather than fixed pixels. A row's growth is the name
 * label's wrapped height minus its default 24. Cells are checked as built in code, as loaded from
 * their .ui files and as copied from a loaded prototype. The favourite star is followed from the
 * click to the favourite store, the button image, the delegate and the favChanged callback.
 */
#include "core/manager/CoreManager.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "screens/HomeListCell.h"
#include "screens/RoadListCell.h"
#include "support/TempDocuments.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::UIButton;
using platform::UIImage;

namespace {

Varlo camera(const QString &name, const QString &typeCode = QStringLiteral("1"), const QString &id = QStringLiteral("101"))
{
    // Builds a camera Varlo. The fixed city 350100 is the one the favourite test queries, so a
    // starred camera is found there.
    Varlo v = Varlo::init();
    v.varloId = id;
    v.puName = name;
    v.typeCode = typeCode;
    v.cityId = QStringLiteral("350100");
    return v;
}

// Names of one, two and three lines in a 206-point box (bold 15).
QString nameOfLines(int lines)
{
    const QFont font = platform::UIFont::boldSystemFontOfSize(15);
    QString name;
    const QString words = QStringLiteral("东街口");
    const double one = platform::sizeWithFont(words, font, {206, 1000}).height();
    while (true) {
        const QString next = name + words;
        const double h = platform::sizeWithFont(next, font, {206, 1000}).height();
        if (std::lround(h / one) > lines)
            return name;
        name = next;
    }
}

double lineCount(const QString &name)
{
    const QFont font = platform::UIFont::boldSystemFontOfSize(15);
    // The name's height divided by one character's height, about the number of lines. Leading can
    // make it fractional, which is why callers compare it within 0.5.
    return platform::sizeWithFont(name, font, {206, 1000}).height()
           / platform::sizeWithFont(QStringLiteral("东"), font, {206, 1000}).height();
}

bool sameImage(const QImage &a, const QString &name)
{
    const QImage b = UIImage::imageNamed(name);
    // Both images are converted to ARGB32 first, so only pixels count, not the stored format. A
    // null named image gives false, so a missing resource never passes.
    return !b.isNull() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Counts favSelected calls for each cell kind. It derives from QObject because setDelegate is also
// given a plain QObject below.
class Delegate : public QObject, public HomeListCellDelegate, public RoadListCellDelegate {
public:
    int home = 0;
    int road = 0;
    void favSelected(HomeListCell *) override { ++home; }
    void favSelected(RoadListCell *) override { ++road; }
};

} // namespace

class CameraCellTest : public testsupport::DocumentsTest {};

TEST_F(CameraCellTest, CellsBuiltInCodeHaveTheirFrames)
{
    HomeListCell home(platform::UITableViewCell::StyleDefault, QStringLiteral("HomeListCell-6.000000"));
    // Built in code, the home row is 320 by 71, with a back view inset 4 on each side.
    EXPECT_EQ(home.geometry(), QRect(0, 0, 320, 71));
    ASSERT_TRUE(home.backView);
    EXPECT_EQ(home.backView->geometry(), QRect(4, 0, 312, 71));
    EXPECT_EQ(home.iconBtn->geometry(), QRect(13, 4, 50, 50));
    EXPECT_EQ(home.lb_varloName->geometry(), QRect(71, 8, 206, 24));
    EXPECT_EQ(home.lb_lable->geometry(), QRect(71, 40, 232, 20));
    EXPECT_EQ(home.btn_fav->geometry(), QRect(272, 4, 29, 40));
    EXPECT_EQ(home.splitLineView->geometry(), QRect(7, 69, 307, 2));
    EXPECT_TRUE(home.lb_varloName->font().bold());
    EXPECT_EQ(home.lb_varloName->font().pixelSize(), 15);
    EXPECT_EQ(home.lb_lable->font().pixelSize(), 13);
    EXPECT_EQ(home.selectionStyle(), platform::UITableViewCell::SelectionStyleNone);
    // Before any camera is set, the star shows the same picture normal and highlighted.
    EXPECT_TRUE(sameImage(home.btn_fav->image(UIButton::Normal), "Favorites-a.png"));
    EXPECT_TRUE(sameImage(home.btn_fav->image(UIButton::Highlighted), "Favorites-a.png"));

    RoadListCell road(platform::UITableViewCell::StyleDefault, QString());
    // The road row has no back view, and its split line sits 3 in and 64 down rather than 7 and
    // 69.
    EXPECT_EQ(road.backView, nullptr);
    EXPECT_EQ(road.splitLineView->geometry(), QRect(3, 64, 307, 2));
    EXPECT_TRUE(road.autoFillBackground()) << "the row picture as its pattern";
}

TEST_F(CameraCellTest, RowsGrowWithTheName)
{
    const QFont font = platform::UIFont::boldSystemFontOfSize(15);
    const double one = platform::sizeWithFont(QStringLiteral("东"), font, {206, 1000}).height();
    for (int lines : {1, 2, 3}) {
        SCOPED_TRACE(lines);
        const QString name = nameOfLines(lines);
        ASSERT_NEAR(lineCount(name), lines, 0.5);
        const Varlo v = camera(name);
        const double sub = HomeListCell::getCellSubHeigth(v);
        // The growth is the name's wrapped height minus the label's default 24, and it is the same
        // for both cells.
        EXPECT_EQ(sub, platform::sizeWithFont(name, font, {206, 1000}).height() - 24);
        EXPECT_EQ(RoadListCell::getCellSubHeigth(v), sub);
        // One line of bold 15 is under 24 high, so a one-line name gives a negative growth.
        if (lines == 1)
            EXPECT_LT(sub, 0) << "a one-line row is lower than 71";
        else
            EXPECT_GT(sub, (lines - 1) * one - 24);

        // Truncated to whole points, the unit the frames are expected in.
        const int growth = int(sub);
        HomeListCell home(platform::UITableViewCell::StyleDefault, QStringLiteral("HomeListCell"));
        home.initWithVarlo(v, QStringLiteral("路况"));
        // The home row's label takes the exact growth, shrinking for a short name, and the second
        // line and the split line follow it up or down.
        EXPECT_EQ(home.lb_varloName->geometry(), QRect(71, 8, 206, 24 + growth));
        EXPECT_EQ(home.lb_lable->y(), 40 + growth) << "the second line follows the name, also up";
        EXPECT_EQ(home.splitLineView->y(), 69 + growth) << "the home row's split line moves up for a short name";
        // The row's height only grows: a negative growth leaves it at 71.
        EXPECT_EQ(home.height(), 71 + std::max(0, growth));
        EXPECT_EQ(home.backView->geometry(), QRect(4, 0, 312, home.height()));

        RoadListCell road(platform::UITableViewCell::StyleDefault, QStringLiteral("RoadListCell"));
        road.initWithVarlo(v, QStringLiteral("路况"));
        EXPECT_EQ(road.lb_lable->y(), 40 + growth);
        // The road row's split line only ever moves down.
        EXPECT_EQ(road.splitLineView->y(), 64 + std::max(0, growth)) << "never up";
        EXPECT_EQ(road.height(), 71 + std::max(0, growth));
    }
    // An empty name measures zero high, giving the full -24; an unset name gives the same.
    EXPECT_EQ(HomeListCell::getCellSubHeigth(Varlo::init()), -24) << "no name";
    Varlo unset = Varlo::init();
    unset.puName.reset();
    EXPECT_EQ(HomeListCell::getCellSubHeigth(unset), -24);
}

TEST_F(CameraCellTest, AReusedCellKeepsTheHeightItsSecondLineGave)
{
    Varlo longLabel = camera(QStringLiteral("东街口"));
    // A label long enough to wrap the second line over several lines of text.
    longLabel.lable = QStringLiteral("此处为一段很长的附加说明文字，会在第二行折成多行显示出来，再多写一点");
    HomeListCell cell(platform::UITableViewCell::StyleDefault, QStringLiteral("HomeListCell"));
    cell.initWithVarlo(longLabel, QString());
    const int grown = cell.height();
    EXPECT_GT(grown, 71) << "the second line wrapped";
    // The split line stays 9 under the second line, however far it wrapped.
    EXPECT_EQ(cell.splitLineView->y(), cell.lb_lable->y() + cell.lb_lable->height() + 9)
        << "the split line keeps its distance under the second line";
    // Reused with a one-line label, the cell keeps the height the long label gave it.
    cell.initWithVarlo(camera(QStringLiteral("东街口")), QString());
    EXPECT_EQ(cell.height(), grown) << "line growth is never negative";
}

TEST_F(CameraCellTest, TheIconFollowsTheTypeCode)
{
    struct Case {
        QString code;
        const char *icon;
    } cases[] = {{"1", "load_icon.png"}, {"2", "ruyou_icon.png"}, {"3", "action_icon.png"}, {"", "action_icon.png"}};
    // Codes 1, 2 and 3 each pick their own icon, and the empty code gets the same icon as 3.
    HomeListCell cell(platform::UITableViewCell::StyleDefault, QString());
    for (const Case &c : cases) {
        cell.initWithVarlo(camera(QStringLiteral("东街口"), c.code), QString());
        EXPECT_TRUE(sameImage(cell.iconBtn->image(UIButton::Normal), c.icon)) << c.code.toStdString();
        EXPECT_TRUE(sameImage(cell.iconBtn->image(UIButton::Highlighted), c.icon));
    }
}

TEST_F(CameraCellTest, TheStarTogglesTheFavouriteAndTellsTheDelegate)
{
    Delegate delegate;
    HomeListCell cell(platform::UITableViewCell::StyleDefault, QString());
    cell.setDelegate(&delegate);
    Varlo v = camera(QStringLiteral("东街口"));
    cell.initWithVarlo(v, QString());
    // Before any click the camera is not a favourite, and the star shows Favorites-b.
    EXPECT_TRUE(sameImage(cell.btn_fav->image(UIButton::Normal), "Favorites-b.png"));
    QList<bool> told;
    cell.favChanged = [&](const Varlo &changed) { told.append(changed.isFaved); };

    // A click flips isFaved, adds or removes the camera in the favourite store for its city, swaps
    // the star's picture, and calls both the delegate and favChanged with the new state.
    cell.btn_fav->click();
    EXPECT_TRUE(cell.varlo().isFaved);
    EXPECT_EQ(CoreManager::queryFavVarloByTypeCode(std::nullopt, QStringLiteral("350100")).size(), 1);
    EXPECT_TRUE(sameImage(cell.btn_fav->image(UIButton::Normal), "Favorites-a.png"));
    EXPECT_TRUE(sameImage(cell.btn_fav->image(UIButton::Selected), "Favorites-a.png"));
    cell.btn_fav->click();
    EXPECT_FALSE(cell.varlo().isFaved);
    EXPECT_TRUE(CoreManager::queryFavVarloByTypeCode(std::nullopt, QStringLiteral("350100")).isEmpty());
    EXPECT_TRUE(sameImage(cell.btn_fav->image(UIButton::Normal), "Favorites-b.png"));
    // Two clicks give two delegate calls.
    EXPECT_EQ(delegate.home, 2);
    EXPECT_EQ(told, (QList<bool>{true, false}));

    // A delegate that does not answer is not sent anything.
    QObject mute;
    // A plain QObject lacks the delegate interface; a click on the star still toggles the
    // favourite.
    RoadListCell road(platform::UITableViewCell::StyleDefault, QString());
    road.setDelegate(&mute);
    road.initWithVarlo(v, QString());
    road.btn_fav->click();
    EXPECT_TRUE(road.varlo().isFaved);
    EXPECT_EQ(delegate.road, 0);
}

TEST_F(CameraCellTest, CellsLoadFromTheirInterfaceFiles)
{
    Delegate delegate;
    std::unique_ptr<RoadListCell> road(RoadListCell::_cellFromNib());
    ASSERT_TRUE(road);
    // Loaded from its .ui file, the road row has the same split line, star frame and selection
    // style as one built in code.
    EXPECT_EQ(road->splitLineView->geometry(), QRect(3, 64, 307, 2));
    EXPECT_EQ(road->btn_fav->geometry(), QRect(272, 4, 29, 40));
    EXPECT_EQ(road->selectionStyle(), platform::UITableViewCell::SelectionStyleNone);
    road->setDelegate(&delegate);
    road->initWithVarlo(camera(nameOfLines(2)), QString());
    // A two-line name grows the row loaded from the .ui file past 71 as well.
    EXPECT_GT(road->height(), 71);
    road->btn_fav->click();
    EXPECT_EQ(delegate.road, 1) << "the star sends favSelected";
    EXPECT_TRUE(road->varlo().isFaved);

    std::unique_ptr<HomeListCell> home(HomeListCell::_cellFromNib());
    ASSERT_TRUE(home);
    ASSERT_TRUE(home->backView);
    EXPECT_EQ(home->splitLineView->geometry(), QRect(7, 69, 307, 2));
}

TEST_F(CameraCellTest, ACopyOfTheInterfaceFileCellIsTheSameRow)
{
    std::unique_ptr<RoadListCell> loaded(RoadListCell::_cellFromNib());
    ASSERT_TRUE(loaded);
    std::unique_ptr<RoadListCell> prototype(RoadListCell::_cellFromNib());
    // copyCell is taken from a second loaded prototype. It is compared with the first loaded cell
    // for a one-line name and for a three-line name of type 2, so both the growth and the icon
    // differ between rounds.
    std::unique_ptr<RoadListCell> copy(prototype->copyCell());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->selectionStyle(), platform::UITableViewCell::SelectionStyleNone);
    // The copy carries no style sheet.
    EXPECT_TRUE(copy->styleSheet().isEmpty());
    for (const Varlo &v : {camera(nameOfLines(1)), camera(nameOfLines(3), QStringLiteral("2"))}) {
        loaded->initWithVarlo(v, QString());
        copy->initWithVarlo(v, QString());
        EXPECT_EQ(copy->geometry(), loaded->geometry());
        EXPECT_EQ(copy->lb_varloName->geometry(), loaded->lb_varloName->geometry());
        EXPECT_EQ(copy->splitLineView->geometry(), loaded->splitLineView->geometry());
        // grab renders each cell, and the two images must match exactly.
        const QImage a = loaded->grab().toImage();
        const QImage b = copy->grab().toImage();
        EXPECT_EQ(a, b) << "drawn alike, pixel for pixel";
    }
    // The copy's star is wired like the original's.
    Delegate delegate;
    copy->setDelegate(&delegate);
    copy->btn_fav->click();
    EXPECT_EQ(delegate.road, 1);
    EXPECT_TRUE(copy->varlo().isFaved);
}

TEST_F(CameraCellTest, AWrongInterfaceFileGivesNoCell)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("ui");
    // The resources variable is pointed at a temporary directory that holds only
    // ui/RoadListCell.ui; its previous value is put back before the log check.
    const QByteArray previous = qgetenv("KELVORA_RESOURCES");
    qputenv("KELVORA_RESOURCES", dir.path().toLocal8Bit());
    auto write = [&](const QByteArray &children) {
        QFile f(dir.filePath("ui/RoadListCell.ui"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A minimal .ui file whose root widget holds the given children and declares RoadListCell
        // as a custom widget.
        f.write("<?xml version=\"1.0\"?><ui version=\"4.0\"><class>Nib</class><widget class=\"QWidget\" name=\"Nib\">"
                + children
                + "</widget><customwidgets><customwidget><class>RoadListCell</class><extends>QWidget</extends>"
                  "</customwidget></customwidgets></ui>");
    };
    QStringList log;
    platform::Log::setWatcher([&](const QString &line) { log << line; });
    // Two RoadListCell objects in the file give no cell and the wrong-number message.
    write(R"(<widget class="RoadListCell" name="a"/><widget class="RoadListCell" name="b"/>)");
    EXPECT_EQ(RoadListCell::_cellFromNib(), nullptr);
    // One object of another class gives no cell and the unexpected-object message.
    write(R"(<widget class="QLabel" name="a"/>)");
    EXPECT_EQ(RoadListCell::_cellFromNib(), nullptr);
    platform::Log::setWatcher(nullptr);
    qputenv("KELVORA_RESOURCES", previous);
    // Each bad file logs exactly its one message, in the order written.
    EXPECT_EQ(log, (QStringList{"Wrong number of objects in NIB file !", "Unexpected object in NIB file !"}));
}
