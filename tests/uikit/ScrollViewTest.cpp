/*
 * Checks a paging scroll view and a page control using mouse events sent synchronously. Pager
 * gives a 320-wide view 960 points of content, which is three pages, with paging on and a delegate
 * that records every x offset it is told about. Tests that move the content wait for the animation
 * to end before reading the settled offset.
 */
#include "platform/uikit/UIScrollView.h"
#include "support/TempDocuments.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::waitUntil;

namespace {
class Watcher : public QObject, public UIScrollViewDelegate {
public:
    QList<double> offsets;
    // Only x is recorded, because the pager's content extends sideways only.
    void scrollViewDidScroll(UIScrollView *sv) override { offsets.append(sv->contentOffset().x()); }
};

// The button state is NoButton on release, since no button is held after it. The event is
// delivered at once with sendEvent.
void mouse(QWidget *w, QEvent::Type type, QPoint at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct Pager {
    Watcher watcher;
    UIScrollView view;
    Pager()
    {
        view.resize(320, 120);
        view.setPagingEnabled(true);
        view.setContentSize({960, 120});
        view.setDelegate(&watcher);
        view.show();
    }
};
} // namespace

TEST(ScrollViewTest, ADragEndsOnAWholePage)
{
    struct Case {
        double drag;
        double page;
    } cases[] = {{-100, 1}, {-40, 0}, {-300, 1}, {100, 0}};
    for (const Case &c : cases) {
        Pager p;
        p.view.dragBy({c.drag, 0});
        ASSERT_TRUE(waitUntil([&] { return !p.view.isAnimating(); }));
        // The settled offset is the page index times the 320-point page width.
        EXPECT_EQ(p.view.contentOffset().x(), c.page * 320) << "drag " << c.drag;
        EXPECT_FALSE(p.watcher.offsets.isEmpty());
    }
}

TEST(ScrollViewTest, ScrollingToARectStepsThroughTheDelegateAndStaysInTheContent)
{
    Pager p;
    // The rect at x 640 is the third page, so the target offset is 640.
    p.view.scrollRectToVisible(QRectF(640, 0, 320, 120), true);
    ASSERT_TRUE(waitUntil([&] { return !p.view.isAnimating(); }));
    EXPECT_EQ(p.view.contentOffset(), QPointF(640, 0));
    EXPECT_GT(p.watcher.offsets.size(), 1) << "animated in steps";
    EXPECT_EQ(p.watcher.offsets.last(), 640);
    // The content is 960 wide and the view 320, so 5000 is clamped to the maximum offset 640.
    p.view.setContentOffset({5000, 0});
    EXPECT_EQ(p.view.contentOffset(), QPointF(640, 0));
}

TEST(ScrollViewTest, ADragOverAButtonScrollsWithoutTappingIt)
{
    Pager p;
    auto *button = new QPushButton;
    button->setGeometry(0, 0, 320, 120);
    p.view.addSubview(button);
    int taps = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++taps; });
    // A press and release at the same point is a tap, so the button clicks once.
    mouse(button, QEvent::MouseButtonPress, {200, 50});
    mouse(button, QEvent::MouseButtonRelease, {200, 50});
    EXPECT_EQ(taps, 1);
    // A press at x 300 moved to 150 is a 150-point leftward drag. The scroll view takes it, the
    // button does not click, and the pager settles on page 1.
    mouse(button, QEvent::MouseButtonPress, {300, 50});
    mouse(button, QEvent::MouseMove, {150, 50});
    mouse(button, QEvent::MouseButtonRelease, {150, 50});
    EXPECT_EQ(taps, 1);
    ASSERT_TRUE(waitUntil([&] { return !p.view.isAnimating(); }));
    EXPECT_EQ(p.view.contentOffset().x(), 320);
}

TEST(PageControlTest, ATapBesideTheCurrentDotMovesOnePage)
{
    UIPageControl control;
    control.resize(120, 20);
    control.setNumberOfPages(3);
    EXPECT_EQ(control.dotRects().size(), 3);
    int changes = 0;
    QObject::connect(&control, &UIPageControl::valueChanged, [&] { ++changes; });
    // On a 120-wide control with three dots, a release at x 110 lies right of the current dot and
    // advances one page. A release at x 2 goes back one page.
    mouse(&control, QEvent::MouseButtonRelease, {110, 10});
    EXPECT_EQ(control.currentPage(), 1);
    mouse(&control, QEvent::MouseButtonRelease, {110, 10});
    mouse(&control, QEvent::MouseButtonRelease, {110, 10});
    EXPECT_EQ(control.currentPage(), 2);
    // Two changes, not three, because the third tap at the last page moves nothing.
    EXPECT_EQ(changes, 2) << "no change at the last page";
    mouse(&control, QEvent::MouseButtonRelease, {2, 10});
    EXPECT_EQ(control.currentPage(), 1);
    // 9 is beyond the three pages and is clamped to the last page, 2.
    control.setCurrentPage(9);
    EXPECT_EQ(control.currentPage(), 2);
}
