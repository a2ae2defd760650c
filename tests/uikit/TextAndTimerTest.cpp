/*
 * Checks the text measuring helpers and the Timer wrapper. sizeWithFont wraps text at words, or
 * anywhere for unspaced text, within a bounding width and caps the result at the bounding height.
 * reSizeMake resizes a label to that measured height. Timer fires on an interval, once or
 * repeatedly, until it is invalidated or its target object is destroyed.
 */
#include "platform/uikit/Timer.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabelExt.h"
#include "support/TempDocuments.h"

#include <QFontMetricsF>
#include <QLabel>
#include <cmath>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::waitUntil;

TEST(TextMeasureTest, WrapsAtWordsWithinTheWidthAndCapsTheHeight)
{
    const QFont font = UIFont::boldSystemFontOfSize(15);
    EXPECT_EQ(font.pixelSize(), 15);
    EXPECT_TRUE(font.bold());
    // One line is expected to measure the font height rounded up.
    const double line = std::ceil(QFontMetricsF(font).height());
    const double spacing = QFontMetricsF(font).lineSpacing();

    // An empty string measures 0 by 0.
    EXPECT_EQ(sizeWithFont(QString(), font, {206, 1000}), QSizeF(0, 0));
    const QSizeF one = sizeWithFont(QStringLiteral("Gate 3"), font, {206, 1000});
    EXPECT_EQ(one.height(), line);
    EXPECT_LE(one.width(), 206);

    const QString words = QStringLiteral("North gate of the central station east square");
    const QSizeF many = sizeWithFont(words, font, {206, 1000});
    // The minus-one allows for rounding, since two lines measure at least one line plus one line
    // spacing.
    EXPECT_GE(many.height(), line + spacing - 1) << "wraps onto more lines";
    EXPECT_LE(many.width(), 206);
    // Chinese text has no spaces and still wraps within the width.
    const QSizeF cjk = sizeWithFont(QStringLiteral("福州市鼓楼区五四路与东街口交叉路口东南角高清监控点"), font, {206, 1000});
    EXPECT_GT(cjk.height(), line);
    EXPECT_LE(cjk.width(), 206);
    // The box's height caps the result.
    EXPECT_EQ(sizeWithFont(words, font, {60, 30}).height(), 30);
}

TEST(TextMeasureTest, ReSizeMakeKeepsOriginAndWidthAndTakesTheTextHeight)
{
    QLabel label;
    label.setFont(UIFont::boldSystemFontOfSize(15));
    label.setGeometry(71, 8, 206, 24);
    // With no text, the height becomes 0, while the origin and the 206 width stay.
    reSizeMake(&label);
    EXPECT_EQ(label.geometry(), QRect(71, 8, 206, 0)) << "a label without text gets height 0";
    label.setText(QStringLiteral("North gate of the central station east square and more words"));
    reSizeMake(&label);
    EXPECT_EQ(label.geometry().topLeft(), QPoint(71, 8));
    EXPECT_EQ(label.width(), 206);
    // The new height is the text measured at the label's own width against a 1000-point-tall box.
    EXPECT_EQ(label.height(), int(sizeWithFont(label.text(), label.font(), {206, 1000}).height()));
    EXPECT_TRUE(label.wordWrap());
}

TEST(TimerTest, RepeatsUntilInvalidatedOrItsTargetIsGone)
{
    auto target = std::make_unique<QObject>();
    int fired = 0;
    // The interval is in seconds; the last argument makes the timer repeat.
    QPointer<Timer> timer = Timer::scheduledTimer(0.01, target.get(), [&] { ++fired; }, true);
    EXPECT_DOUBLE_EQ(timer->timeInterval(), 0.01);
    ASSERT_TRUE(waitUntil([&] { return fired >= 3; }));
    timer->invalidate();
    const int atStop = fired;
    // A predicate that is never true turns waitUntil into a 60 ms event-loop pump.
    waitUntil([] { return false; }, 60);
    EXPECT_EQ(fired, atStop);

    int other = 0;
    QPointer<Timer> second = Timer::scheduledTimer(0.01, target.get(), [&] { ++other; }, true);
    // Destroying the target deletes its timer at once, so the QPointer is null and the callback
    // never runs.
    target.reset();
    EXPECT_TRUE(second.isNull()) << "the timer goes with its target";
    waitUntil([] { return false; }, 40);
    EXPECT_EQ(other, 0);

    QObject owner;
    int once = 0;
    // A non-repeating timer fires once and then stops.
    Timer::scheduledTimer(0.005, &owner, [&] { ++once; }, false);
    ASSERT_TRUE(waitUntil([&] { return once > 0; }));
    waitUntil([] { return false; }, 60);
    EXPECT_EQ(once, 1);
}
