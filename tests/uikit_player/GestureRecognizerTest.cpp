/*
 * Drives tap and swipe recognizers with synthetic mouse events on a shown widget and counts their
 * recognized signals. The TapTest fixture pairs a one-tap recognizer with a two-tap one that the
 * single tap must wait to see fail. Its tests check that wait, the double tap's priority in either
 * filter order, drags, child widgets, buttons and disabling. The swipe tests put one recognizer
 * per direction on a fresh widget and expect at most the stroke's own direction to fire.
 */
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"

#include "support/TempDocuments.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A view with a single tap that waits for a double tap to fail, as the player
// sets up its video surface.
class TapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A short interval keeps the tests quick: settle() waits three times it, 360 ms, so
        // pending decisions are made before the counts are read.
        UITapGestureRecognizer::setTapInterval(120);
        view.resize(320, 480);
        view.show();
        single = new UITapGestureRecognizer(&view, 1);
        doubleTap = new UITapGestureRecognizer(&view, 2);
        // From here the single tap's recognition is held back until the two-tap recognizer has
        // failed, which the first three tests check.
        single->requireGestureRecognizerToFail(doubleTap);
        QObject::connect(single, &UIGestureRecognizer::recognized, [this] { ++singles; });
        QObject::connect(doubleTap, &UIGestureRecognizer::recognized, [this] { ++doubles; });
    }
    void TearDown() override { UITapGestureRecognizer::setTapInterval(-1); }

    void tap(QWidget *w, QPoint at = QPoint(100, 100)) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }
    // Lets the tap interval run out, so pending outcomes are decided.
    void settle() { QTest::qWait(UITapGestureRecognizer::tapInterval() * 3); }

    QWidget view;
    UITapGestureRecognizer *single = nullptr;
    UITapGestureRecognizer *doubleTap = nullptr;
    int singles = 0;
    int doubles = 0;
};

TEST_F(TapTest, SingleTapIsReportedOnlyAfterTheDoubleTapFailed)
{
    tap(&view);
    EXPECT_EQ(singles, 0) << "the single tap must wait for the double tap's interval";
    settle();
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(doubles, 0);
}

TEST_F(TapTest, DoubleTapCancelsTheSingleTap)
{
    tap(&view);
    tap(&view);
    settle();
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(singles, 0);
}

TEST_F(TapTest, DoubleTapWinsWhicheverRecognizerSeesTheEventsFirst)
{
    // Event filters run newest first; make the single tap's filter the newest.
    delete single;
    single = new UITapGestureRecognizer(&view, 1);
    single->requireGestureRecognizerToFail(doubleTap);
    QObject::connect(single, &UIGestureRecognizer::recognized, [this] { ++singles; });
    tap(&view);
    tap(&view);
    settle();
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(singles, 0);
    // A third tap after the double tap was decided is counted as a new single, so the pair's taps
    // are not carried into the next gesture.
    tap(&view);
    settle();
    EXPECT_EQ(singles, 1);
}

TEST_F(TapTest, TwoTapsFarApartInTimeAreTwoSingleTaps)
{
    tap(&view);
    // Waiting out the interval between the taps keeps the second one from pairing with the first.
    settle();
    tap(&view);
    settle();
    EXPECT_EQ(singles, 2);
    EXPECT_EQ(doubles, 0);
}

TEST_F(TapTest, ADragIsNoTap)
{
    // The press and release lie 70 px apart horizontally and 10 vertically, so the stroke is a
    // drag and neither recognizer may fire.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(&view, QPoint(120, 60));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(120, 60));
    settle();
    EXPECT_EQ(singles, 0);
    EXPECT_EQ(doubles, 0);
}

TEST_F(TapTest, TapsOnAChildThatIgnoresThemReachTheView)
{
    // The child covers the view's top half and has no mouse handling of its own; a tap at (10, 10)
    // in it is expected to count once as the view's single tap.
    auto *surface = new QWidget(&view);
    surface->setGeometry(0, 0, 320, 240);
    surface->show();
    tap(surface, QPoint(10, 10));
    settle();
    EXPECT_EQ(singles, 1);
}

TEST_F(TapTest, AButtonOnTheViewKeepsWorkingAndIsNoTapOfTheView)
{
    auto *button = new QPushButton(QStringLiteral("b"), &view);
    button->setGeometry(10, 10, 60, 30);
    button->show();
    int clicks = 0;
    // The button must still get its click, while the view's single tap stays at zero.
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    tap(button, QPoint(5, 5));
    settle();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(singles, 0);
}

TEST_F(TapTest, DisabledRecognizerReportsNothing)
{
    single->setEnabled(false);
    doubleTap->setEnabled(false);
    tap(&view);
    tap(&view);
    settle();
    EXPECT_EQ(singles + doubles, 0);
}

struct SwipeCase {
    const char *name;
    QPoint from;
    QPoint to;
    const char *expected; // the direction recognised, or "" for none
};

class SwipeTest : public ::testing::TestWithParam<SwipeCase> {};

TEST_P(SwipeTest, RecognisesOnlyItsOwnDirection)
{
    QWidget view;
    view.resize(320, 480);
    view.show();
    QStringList seen;
    // One recognizer per direction; each appends its name when it fires, so seen records which
    // ones recognized the stroke and in what order.
    const std::pair<UISwipeGestureRecognizer::Direction, QString> directions[] = {
        {UISwipeGestureRecognizer::Up, "up"},
        {UISwipeGestureRecognizer::Down, "down"},
        {UISwipeGestureRecognizer::Left, "left"},
        {UISwipeGestureRecognizer::Right, "right"},
    };
    for (const auto &[direction, name] : directions) {
        auto *swipe = new UISwipeGestureRecognizer(&view, direction);
        // The name is copied into an init-capture because C++17 lambdas cannot capture a
        // structured binding directly.
        QObject::connect(swipe, &UIGestureRecognizer::recognized, [&seen, name = name] { seen << name; });
    }
    EXPECT_EQ(UIGestureRecognizer::recognizersOf(&view).size(), 4);

    const SwipeCase &c = GetParam();
    QTest::mousePress(&view, Qt::LeftButton, {}, c.from);
    // One move at the stroke's midpoint, e.g. (162, 225) for the up stroke from (160, 300) to
    // (165, 150).
    QTest::mouseMove(&view, (c.from + c.to) / 2);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, c.to);
    // An empty expected name gives an empty list, so those cases pass only when no recognizer
    // fired at all.
    const QStringList expected =
        QString::fromLatin1(c.expected).isEmpty() ? QStringList() : QStringList{QString::fromLatin1(c.expected)};
    EXPECT_EQ(seen, expected);
}

// Up moves 150 px up and 5 sideways; tooShort travels only 20 px; diagonal moves 150 px on both
// axes, and for the last two the test expects no direction. The last argument names each case
// after its name field.
INSTANTIATE_TEST_SUITE_P(
    Strokes, SwipeTest,
    ::testing::Values(SwipeCase{"up", {160, 300}, {165, 150}, "up"}, SwipeCase{"down", {160, 100}, {150, 260}, "down"},
                      SwipeCase{"left", {250, 200}, {60, 210}, "left"},
                      SwipeCase{"right", {40, 200}, {260, 190}, "right"},
                      SwipeCase{"tooShort", {100, 100}, {120, 100}, ""},
                      SwipeCase{"diagonal", {50, 50}, {200, 200}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
