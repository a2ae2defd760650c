/*
 * Tests PageGirdView, which asks a data source for a count of views, packs them into grid-wide
 * pages and builds a bottom strip of page dots and an optional title. The local Source answers
 * from plain fields and records the views it makes, so each view's x can be read back. Grid pairs
 * a Source with a shown 320×120 grid. Every test sets the source's fields and the grid's style
 * members first, then calls reloadData, which reads them. Page turns come from scrollViewDoAction,
 * from the timer firing, from wheel or drag input, or from pageControlVauleChanged.
 */
#include "platform/foundation/Log.h"
#include "screens/MYUIButton.h"
#include "screens/PageGirdView.h"
#include "support/LogLines.h"
#include "support/TempDocuments.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Hands out views of given widths; answers only what it is told to.
class Source : public QObject, public PageGirdViewDataSource {
public:
    // Width of the view made for each index; its size is the count the grid is told.
    QList<int> widths;
    // Title per page; a null entry or a page past the end makes titleWithPage answer nothing.
    QStringList titles;
    // Left empty, the source does not answer whether the pages turn on their own.
    std::optional<bool> active;
    std::optional<int> time;
    // Left empty, the source gives no style for placing views on a page that is not full.
    std::optional<int> insert;
    // Guarded pointers, so a view the grid has deleted reads as -1 in xs instead of dangling.
    QList<QPointer<QWidget>> made;
    // Views that are buttons, and the indexes of those clicked.
    bool buttons = false;
    // Filled by each button's clicked signal, so a test can tell which page a click reached.
    QList<int> clicked;

    std::optional<int> numberViewOfPageGirdView(PageGirdView *) override { return int(widths.size()); }
    QWidget *viewWithIndex(int index, PageGirdView *) override
    {
        QWidget *v = new QWidget;
        // With buttons on, the returned view is a button labelled with its index instead of the
        // plain widget.
        if (buttons) {
            auto *button = new QPushButton(QString::number(index));
            QObject::connect(button, &QPushButton::clicked, this, [this, index] { clicked.append(index); });
            v = button;
        }
        // Every view is 100 high; only its width decides how views share a page.
        v->resize(widths[index], 100);
        made.append(v);
        return v;
    }
    std::optional<QString> titleWithPage(int page) override
    {
        if (page < titles.size() && !titles[page].isNull())
            return titles[page];
        return std::nullopt;
    }
    std::optional<bool> pageActiveOfPageGirdView(PageGirdView *) override { return active; }
    std::optional<int> activeTimeOfPageGirdView(PageGirdView *) override { return time; }
    std::optional<int> insertStyleOfPageGirdView(PageGirdView *) override { return insert; }

    // Each made view's x within its parent, in the order the grid asked for them.
    QList<int> xs() const
    {
        QList<int> list;
        for (const auto &v : made)
            list.append(v ? v->x() : -1);
        return list;
    }
};

struct Grid {
    // Declared before grid, so the grid is destroyed first and never holds a pointer to a
    // destroyed source.
    Source source;
    PageGirdView grid{QRect(0, 0, 320, 120)};
    Grid(QList<int> widths, std::optional<int> insert = std::nullopt)
    {
        source.widths = std::move(widths);
        source.insert = insert;
        grid.setDataSource(&source);
        // Shown so its child views are visible to childAt and to painting in the input tests.
        grid.show();
    }
};

} // namespace

TEST(PageGirdViewTest, ViewsArePackedIntoPagesAndSpreadEvenly)
{
    struct Case {
        const char *name;
        QList<int> widths;
        std::optional<int> insert;
        int pages;
        QList<int> xs;
    } cases[] = {
        {"as wide as the grid", {320, 320, 320}, std::nullopt, 3, {0, 320, 640}},
        {"two per page", {120, 120, 120, 120}, std::nullopt, 2, {20, 180, 340, 500}},
        {"last page alone, own gap", {120, 120, 120, 120, 120}, 1, 3, {20, 180, 340, 500, 740}},
        {"last page alone, first gap", {120, 120, 120, 120, 120}, 0, 3, {20, 180, 340, 500, 660}},
        {"exactly full does not close", {160, 160, 160}, std::nullopt, 2, {0, 160, 400}},
        {"wider than the grid, its gap kept", {400, 100}, std::nullopt, 2, {-40, 280}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.widths, c.insert);
        g.grid.reloadData();
        EXPECT_EQ(g.grid.pageCount(), c.pages);
        EXPECT_EQ(g.source.xs(), c.xs);
        EXPECT_EQ(g.grid.scrollView()->contentSize(), QSizeF(320.0 * c.pages, 120));
        EXPECT_EQ(g.grid.viewsFromGird().size(), c.widths.size());
        // Reloading shows page 0 but leaves pageIndex at −1 until something turns a page.
        EXPECT_EQ(g.grid.pageIndex(), -1);
    }
}

TEST(PageGirdViewTest, TheBottomStripFollowsTheStyles)
{
    Grid g({320, 320});
    g.source.titles = {QStringLiteral("节假日出行实况"), QString()};
    g.grid.pageControllBackgroundColorStyle = 1;
    g.grid.titleLabelStyle = 1;
    g.grid.reloadData();
    ASSERT_TRUE(g.grid.pagebackview());
    // Style 1 makes a 20-high strip along the bottom of the 120-high grid.
    EXPECT_EQ(g.grid.pagebackview()->geometry(), QRect(0, 100, 320, 20));
    EXPECT_EQ(g.grid.pagebackview()->palette().color(QPalette::Window), QColor(0, 0, 0, 128));
    // Frames are fractional; the QRect compared is the one the widget actually gets.
    EXPECT_EQ(g.grid.pageControl()->geometry(), QRect(233, 0, 87, 20)) << "(233.3, 0, 86.7, 20)";
    ASSERT_TRUE(g.grid.titleLabel());
    EXPECT_EQ(g.grid.titleLabel()->geometry(), QRect(20, 0, 193, 20)) << "(20, 0, 193.3, 20)";
    EXPECT_EQ(g.grid.titleLabel()->text(), QStringLiteral("节假日出行实况"));
    // A page without a title keeps an empty string, so titles stay indexed by page.
    EXPECT_EQ(g.grid.titleArray(), (QStringList{"节假日出行实况", ""})) << "no title shows an empty one";
    EXPECT_EQ(g.grid.pageControl()->numberOfPages(), 2);
    EXPECT_EQ(g.grid.pageControl()->currentPage(), 0);

    g.grid.titleLabelStyle = 2;
    g.grid.pageControllBackgroundColorStyle = 0;
    g.grid.reloadData();
    // Style 2 doubles the strip to 40 and puts the dots in its lower half, full width.
    EXPECT_EQ(g.grid.pagebackview()->geometry(), QRect(0, 80, 320, 40));
    EXPECT_FALSE(g.grid.pagebackview()->autoFillBackground()) << "clear";
    EXPECT_EQ(g.grid.pageControl()->geometry(), QRect(0, 20, 320, 20));

    g.grid.titleLabelStyle = 0;
    g.grid.reloadData();
    EXPECT_EQ(g.grid.pageControl()->geometry(), QRect(0, 0, 320, 20));
    // Style 0 drops the title and gives the dots the whole strip width.
    EXPECT_EQ(g.grid.titleLabel(), nullptr);
}

TEST(PageGirdViewTest, NoViewsGiveNoStripAndNoTimer)
{
    // With no views, neither the strip nor the timer is made, even though the source asks for
    // turning.
    Grid g({});
    g.source.active = true;
    g.grid.reloadData();
    EXPECT_EQ(g.grid.pageCount(), 0);
    EXPECT_EQ(g.grid.pagebackview(), nullptr);
    EXPECT_EQ(g.grid.timer(), nullptr);

    // A data source that answers nothing at all.
    PageGirdView bare(QRect(0, 0, 320, 120));
    bare.reloadData();
    EXPECT_EQ(bare.pageCount(), 0);
    EXPECT_EQ(bare.pagebackview(), nullptr);
}

TEST(PageGirdViewTest, TicksTurnFromThePageTheGridLastTurnedTo)
{
    Grid g({320, 320, 320});
    g.source.active = true;
    g.grid.reloadData();
    ASSERT_TRUE(g.grid.timer());
    EXPECT_TRUE(g.grid.timer()->isValid());
    // The source gives no time, so the timer uses its 2-second default.
    EXPECT_DOUBLE_EQ(g.grid.timer()->timeInterval(), 2.0) << "the default";
    QList<int> pages;
    for (int i = 0; i < 5; ++i) {
        g.grid.scrollViewDoAction();
        pages.append(g.grid.pageIndex());
    }
    // From −1 the first tick lands on 0, then steps on and wraps after page 2.
    EXPECT_EQ(pages, (QList<int>{0, 1, 2, 0, 1})) << "the first tick stays on page 0";

    // A swipe moves the dots but not the grid's own page.
    g.grid.scrollView()->setContentOffset(QPointF(640, 0));
    EXPECT_EQ(g.grid.pageControl()->currentPage(), 2);
    EXPECT_EQ(g.grid.pageIndex(), 1);
    g.grid.scrollViewDoAction();
    EXPECT_EQ(g.grid.pageIndex(), 2);

    // Stopping drops the timer and clears actionAble, so a later scrollViewDoAction does nothing.
    g.grid.endAction();
    EXPECT_EQ(g.grid.timer(), nullptr);
    EXPECT_FALSE(g.grid.actionAble());
    g.grid.scrollViewDoAction();
    EXPECT_EQ(g.grid.pageIndex(), 2) << "no turn once stopped";
}

TEST(PageGirdViewTest, WrappingToTheFirstPageSkipsTheMiddlePages)
{
    Grid g({320, 320, 320, 320});
    g.source.active = true;
    g.source.titles = {"a", "b", "c", "d"};
    g.grid.titleLabelStyle = 1;
    g.grid.reloadData();
    // Four ticks from −1 reach the last page, 3, at offset 3×320=960.
    for (int i = 0; i < 4; ++i)
        g.grid.scrollViewDoAction();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !g.grid.scrollView()->isAnimating(); }));
    ASSERT_EQ(g.grid.scrollView()->contentOffset(), QPointF(960, 0));

    // No slide back through pages c and b: page a is there at once.
    g.grid.scrollViewDoAction();
    EXPECT_EQ(g.grid.pageIndex(), 0);
    EXPECT_FALSE(g.grid.scrollView()->isAnimating());
    EXPECT_EQ(g.grid.scrollView()->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(g.grid.pageControl()->currentPage(), 0);
    EXPECT_EQ(g.grid.titleLabel()->text(), QStringLiteral("a"));

    // Forward turns still slide.
    g.grid.scrollViewDoAction();
    EXPECT_TRUE(g.grid.scrollView()->isAnimating());
}

namespace {

// A finger's drag across the grid, from the point by dx, with the mouse
// events a window system sends: to the view under the pointer throughout.
void dragAcross(QWidget *grid, QPoint from, int dx)
{
    // Events go to the child under the start point for the whole drag, as a grab would send them.
    QWidget *under = grid->childAt(from);
    ASSERT_TRUE(under);
    const auto send = [&](QEvent::Type type, QPoint at) {
        const QPoint local = under->mapFrom(grid, at);
        // The release has no button still held; press and moves report the left button.
        QMouseEvent e(type, local, under->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &e);
    };
    send(QEvent::MouseButtonPress, from);
    // Four moves, each a quarter of dx further, so the grid sees a gradual drag.
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + QPoint(dx * step / 4, 0));
    send(QEvent::MouseButtonRelease, from + QPoint(dx, 0));
}

} // namespace

// A drag, or a wheel or touchpad turn (a plain up-and-down wheel too, as
// nothing around the grid scrolls), is the user's own: the grid shows that
// page at once, its timer starts a whole period again, the next tick goes on
// from that page, and a click opens the page on screen.
TEST(PageGirdViewTest, ADragOrAWheelTurnIsThePageShownAndTheTicksGoOnFromIt)
{
    // Negative x angle is one wheel notch on; its negation steps back.
    const QPoint wheelStep(-120, 0);
    // Three touchpad pieces add up to one notch, turning one page.
    const QPoint touchpadPiece(-40, 0);
    const QPoint wheelDown(0, -120);
    const struct {
        const char *name;
        int ticksFirst;  // the timer's turns before the user's
        QList<QPoint> turns;
        int drag;  // points the finger moves sideways, instead of the wheel
        int shown;
        int afterTick;
    } cases[] = {
        {"one step on", 1, {wheelStep}, 0, 1, 2},
        {"two steps on", 1, {wheelStep, wheelStep}, 0, 2, 3},
        {"a touchpad's swipe in pieces", 1, {touchpadPiece, touchpadPiece, touchpadPiece}, 0, 1, 2},
        {"one step back", 3, {-wheelStep}, 0, 1, 2},
        {"back to the first", 2, {-wheelStep}, 0, 0, 1},
        {"a plain wheel down", 1, {wheelDown}, 0, 1, 2},
        {"a plain wheel up", 3, {-wheelDown}, 0, 1, 2},
        {"a drag on", 1, {}, -200, 1, 2},
        {"a drag back", 3, {}, 200, 1, 2},
        {"a drag too short to turn", 2, {}, -40, 1, 2},
        {"a drag past the last page", 4, {}, -200, 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Grid g({320, 320, 320, 320});
        g.source.buttons = true;
        g.source.active = true;
        // Far longer than the test: the ticks come from the test alone.
        g.source.time = 600;
        g.grid.reloadData();
        // Since the first tick stays on 0, n ticks leave the grid on page n−1.
        for (int i = 0; i < c.ticksFirst; ++i)
            g.grid.timer()->fire();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !g.grid.scrollView()->isAnimating(); }));
        // Kept to check that user input restarts the period by dropping or invalidating this
        // timer.
        const QPointer<platform::Timer> before = g.grid.timer();

        for (const QPoint &turn : c.turns)
            EXPECT_TRUE(testsupport::wheelAt(&g.grid, QPoint(160, 50), turn));
        if (c.drag != 0)
            dragAcross(&g.grid, QPoint(160, 50), c.drag);
        EXPECT_EQ(g.grid.pageIndex(), c.shown);
        EXPECT_EQ(g.grid.pageControl()->currentPage(), c.shown);
        EXPECT_TRUE(before.isNull() || !before->isValid()) << "the period starts again";
        ASSERT_TRUE(g.grid.timer());
        EXPECT_TRUE(g.grid.timer()->isValid());
        ASSERT_TRUE(testsupport::waitUntil([&] { return !g.grid.scrollView()->isAnimating(); }));
        EXPECT_EQ(g.grid.scrollView()->contentOffset(), QPointF(320.0 * c.shown, 0));

        QWidget *under = g.grid.childAt(160, 50);
        ASSERT_TRUE(under);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&g.grid, QPoint(160, 50)));
        // Each 320-wide view fills its own page, so the clicked index equals the page shown.
        EXPECT_EQ(g.source.clicked, QList<int>{c.shown});

        g.grid.timer()->fire();
        // Modulo 4 wraps the last page's next tick back to 0.
        EXPECT_EQ(g.grid.pageIndex(), c.afterTick % 4);
    }
}

TEST(PageGirdViewTest, OnePageRunsTheTimerButNeverTurns)
{
    Grid g({320});
    g.source.active = true;
    // Five seconds from the source sets the interval; one page still gets a timer.
    g.source.time = 5;
    g.grid.reloadData();
    ASSERT_TRUE(g.grid.timer());
    EXPECT_DOUBLE_EQ(g.grid.timer()->timeInterval(), 5.0);
    EXPECT_EQ(g.grid.pageControl()->numberOfPages(), 1);
    g.grid.scrollViewDoAction();
    // With a single page a tick leaves pageIndex at −1.
    EXPECT_EQ(g.grid.pageIndex(), -1);
}

TEST(PageGirdViewTest, GoingToAPageMovesDotsAndTitleAndLogsThePage)
{
    Grid g({320, 320, 320});
    g.source.titles = {"a", "b", "c"};
    g.grid.titleLabelStyle = 1;
    g.grid.reloadData();
    testsupport::LogLines log;
    // Pages outside 0..2 are ignored: no turn and no log line.
    g.grid.loadScrollViewWithPage(-1);
    g.grid.loadScrollViewWithPage(3);
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(g.grid.pageIndex(), -1);

    g.grid.pageControl()->setCurrentPage(2);
    // Reads the page control's current page, turns there, updates the title and logs the page
    // number.
    g.grid.pageControlVauleChanged();
    EXPECT_EQ(g.grid.pageIndex(), 2);
    EXPECT_EQ(g.grid.titleLabel()->text(), QStringLiteral("c"));
    EXPECT_EQ(log.lines(), QStringList{"2"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !g.grid.scrollView()->isAnimating(); }));
    EXPECT_EQ(g.grid.scrollView()->contentOffset(), QPointF(640, 0));

    // A swipe back shows page 0's title.
    g.grid.scrollView()->setContentOffset(QPointF(10, 0));
    EXPECT_EQ(g.grid.titleLabel()->text(), QStringLiteral("a"));
    EXPECT_EQ(g.grid.pageControl()->currentPage(), 0);
}

TEST(MYUIButtonTest, ImagesAreCroppedToTheFrame)
{
    MYUIButton button;
    button.resize(50, 50);
    QImage wide(100, 50, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    // A 100×50 image is cut down to the 50×50 button frame.
    button.setImage(wide, platform::UIButton::Normal);
    EXPECT_EQ(button.image(platform::UIButton::Normal).size(), QSize(50, 50));
    button.setImage(QImage(), platform::UIButton::Selected);
    EXPECT_TRUE(button.image(platform::UIButton::Selected).isNull());

    MYUIImageView view;
    view.resize(320, 120);
    view.setImage(wide);
    // The image view crops the same way, to its 320×120 size.
    EXPECT_EQ(view.image().size(), QSize(320, 120));
}
