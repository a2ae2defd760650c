// The scroll view under the mouse wheel and the touchpad, with the events
// delivered as the window system delivers them.
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "support/TempDocuments.h"
#include "support/UserInput.h"

#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::waitUntil;
using testsupport::wheelAt;

namespace {

class Rows : public QObject, public UITableViewDataSource {
public:
    int numberOfRowsInSection(UITableView *, int) override { return 50; }
    UITableViewCell *cellForRowAtIndexPath(UITableView *table, const IndexPath &) override
    {
        UITableViewCell *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        return cell ? cell : new UITableViewCell(QStringLiteral("row"));
    }
};

} // namespace

// A page that scrolls goes as far under the wheel and the touchpad as a table
// does under the same events, a step at a time or in small pieces.
TEST(ScrollViewWheelTest, TheWheelMovesTheContentAsFarAsInATable)
{
    struct Case {
        const char *name;
        QList<QPoint> angles;
    } cases[] = {
        {"one step down", {{0, -120}}},
        {"two down, one up", {{0, -120}, {0, -120}, {0, 120}}},
        {"a touchpad's small pieces", {{0, -15}, {0, -15}, {0, -15}, {0, -15}, {0, -30}, {0, -30}}},
        {"a fast spin, at most a page", {{0, -1200}}},
        {"up at the top", {{0, 120}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows;
        UITableView table;
        table.setDataSource(&rows);
        table.setRowHeight(40);
        table.resize(320, 200);
        table.show();
        table.reloadData();
        UIScrollView page;
        page.resize(320, 200);
        page.setContentSize(QSizeF(320, 50 * 40));
        page.show();
        for (const QPoint &angle : c.angles) {
            wheelAt(&table, QPoint(160, 100), angle);
            wheelAt(&page, QPoint(160, 100), angle);
        }
        EXPECT_GT(table.verticalScrollBar()->maximum(), 0);
        EXPECT_NEAR(page.contentOffset().y(), table.verticalScrollBar()->value(), 1.0);
        EXPECT_EQ(page.contentOffset().x(), 0);
    }
}

TEST(ScrollViewWheelTest, ATouchpadThatGivesOnlyPixelsIsFollowedToTheEndOfTheContent)
{
    UIScrollView page;
    page.resize(320, 200);
    page.setContentSize(QSizeF(320, 300));
    page.show();
    EXPECT_TRUE(wheelAt(&page, QPoint(160, 100), QPoint(), QPoint(0, -35)));
    EXPECT_EQ(page.contentOffset(), QPointF(0, 35));
    for (int i = 0; i < 5; ++i)
        wheelAt(&page, QPoint(160, 100), QPoint(), QPoint(0, -35));
    EXPECT_EQ(page.contentOffset(), QPointF(0, 100)) << "stops at the end of the content";
    EXPECT_FALSE(wheelAt(&page, QPoint(160, 100), QPoint(), QPoint(0, -35))) << "nothing left to follow";
}

// A row of pictures paged sideways inside a page that scrolls up and down (an
// event page's banner): a sideways wheel turns the pictures a page at a time,
// an up-and-down one scrolls the page around them, over a picture's button too.
TEST(ScrollViewWheelTest, APagedRowTurnsSidewaysAndLeavesUpAndDownToThePageAroundIt)
{
    UIScrollView outer;
    outer.resize(320, 300);
    outer.setContentSize(QSizeF(320, 1000));
    auto *pictures = new UIScrollView;
    pictures->setGeometry(0, 50, 320, 100);
    pictures->setPagingEnabled(true);
    pictures->setContentSize(QSizeF(960, 100));
    auto *button = new QPushButton(QStringLiteral("picture"));
    button->setGeometry(0, 0, 960, 100);
    pictures->addSubview(button);
    outer.addSubview(pictures);
    outer.show();
    const QPoint overPicture(160, 100);
    ASSERT_EQ(outer.childAt(overPicture), button);

    EXPECT_TRUE(wheelAt(&outer, overPicture, QPoint(0, -120)));
    EXPECT_EQ(outer.contentOffset(), QPointF(0, 60));
    EXPECT_EQ(pictures->contentOffset(), QPointF(0, 0));

    // The pictures have moved up with the page.
    const QPoint overPictureNow = pictures->mapTo(&outer, QPoint(160, 50));
    ASSERT_EQ(outer.childAt(overPictureNow), button);
    EXPECT_TRUE(wheelAt(&outer, overPictureNow, QPoint(-120, 0)));
    ASSERT_TRUE(waitUntil([&] { return !pictures->isAnimating(); }));
    EXPECT_EQ(pictures->contentOffset(), QPointF(320, 0));
    EXPECT_EQ(outer.contentOffset(), QPointF(0, 60));

    // A touchpad's swipe in pieces turns one page once they make a step.
    wheelAt(&outer, overPictureNow, QPoint(-40, 0));
    wheelAt(&outer, overPictureNow, QPoint(-40, 0));
    EXPECT_FALSE(pictures->isAnimating());
    EXPECT_EQ(pictures->contentOffset(), QPointF(320, 0));
    wheelAt(&outer, overPictureNow, QPoint(-40, 0));
    ASSERT_TRUE(waitUntil([&] { return !pictures->isAnimating(); }));
    EXPECT_EQ(pictures->contentOffset(), QPointF(640, 0));

    EXPECT_FALSE(wheelAt(&outer, overPictureNow, QPoint(-120, 0))) << "the last page turns no further";
    EXPECT_EQ(pictures->contentOffset(), QPointF(640, 0));
    EXPECT_TRUE(wheelAt(&outer, overPictureNow, QPoint(120, 0)));
    ASSERT_TRUE(waitUntil([&] { return !pictures->isAnimating(); }));
    EXPECT_EQ(pictures->contentOffset(), QPointF(320, 0));
}

// Where nothing around a row of pictures scrolls up and down (the home tab's
// banner), a plain mouse wheel turns its pages as the sideways wheel does:
// down to the next, up to the one before, nothing past either end.
TEST(ScrollViewWheelTest, APagedRowWithNothingAroundToScrollTurnsUnderAPlainWheel)
{
    for (const bool insideAStillPage : {false, true}) {
        SCOPED_TRACE(insideAStillPage ? "inside a page that does not scroll" : "on a plain screen");
        QWidget screen;
        screen.resize(320, 300);
        QWidget *around = &screen;
        if (insideAStillPage) {
            auto *page = new UIScrollView(&screen);
            page->setGeometry(0, 0, 320, 300);
            page->setContentSize(QSizeF(320, 300));
            around = page->contentView();
        }
        auto *pictures = new UIScrollView(around);
        pictures->setGeometry(0, 50, 320, 100);
        pictures->setPagingEnabled(true);
        pictures->setContentSize(QSizeF(640, 100));
        screen.show();
        const QPoint overPictures(160, 100);

        EXPECT_FALSE(wheelAt(&screen, overPictures, QPoint(0, 120))) << "no page before the first";
        EXPECT_TRUE(wheelAt(&screen, overPictures, QPoint(0, -120)));
        ASSERT_TRUE(waitUntil([&] { return !pictures->isAnimating(); }));
        EXPECT_EQ(pictures->contentOffset(), QPointF(320, 0));
        EXPECT_FALSE(wheelAt(&screen, overPictures, QPoint(0, -120))) << "no page after the last";
        EXPECT_TRUE(wheelAt(&screen, overPictures, QPoint(0, 120)));
        ASSERT_TRUE(waitUntil([&] { return !pictures->isAnimating(); }));
        EXPECT_EQ(pictures->contentOffset(), QPointF(0, 0));
    }
}
