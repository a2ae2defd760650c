// The callout view's geometry, its scroll of the map and its pop-in, with the
// numbers worked out by hand; a screenshot of its drawing.
#include "platform/mapkit/CalloutMapAnnotationView.h"
#include "platform/mapkit/MapView.h"
#include "platform/mapkit/PinAnnotationView.h"
#include "platform/uikit/Screenshot.h"

#include "support/TempDocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>

using platform::CalloutMapAnnotationView;
using platform::GeoCoordinate;
using platform::MapView;

namespace {

struct Spot : platform::Annotation {
    GeoCoordinate coordinate() const override { return {26.08, 119.30}; }
    QString title() const override { return QStringLiteral("福州五一广场"); }
};

// A map with a 28 x 38 pin at a place in it, and a callout for the pin.
struct Callout {
    Callout(const QRect &mapFrame, const QPoint &pinAt)
        : map(mapFrame), pin(new platform::PinAnnotationView(spot, QStringLiteral("pin"), &map)),
          view(new CalloutMapAnnotationView(nullptr, QStringLiteral("callout"), &map))
    {
        map.setCenterCoordinate({26.08, 119.30});
        pin->setGeometry(QRect(pinAt, QSize(28, 38)));
        view->setParentAnnotationView(pin);
        view->setMapView(&map);
        view->setAnnotation(spot);
    }
    std::shared_ptr<Spot> spot = std::make_shared<Spot>();
    MapView map;
    platform::PinAnnotationView *pin;
    CalloutMapAnnotationView *view;
};

} // namespace

TEST(CalloutView, GeometryFromThePinAndTheMap)
{
    Callout c(QRect(0, 0, 320, 413), QPoint(100, 200));
    EXPECT_EQ(c.view->offsetFromParent(), QPointF(8, -14));
    EXPECT_EQ(c.view->contentHeight(), 80);
    EXPECT_EQ(c.view->yShadowOffset(), 6.0) << "the shadow falls below the bubble";
    // 80 + 8 + 6 + 14 high, as wide as the map.
    EXPECT_EQ(c.view->size(), QSize(320, 108));
    EXPECT_EQ(c.view->relativeParentXPosition(), 108);
    // x: 160 - 108; y: -(54 + 19) - 14 + 6.
    EXPECT_EQ(c.view->centerOffset(), QPointF(52, -81));
    EXPECT_EQ(c.view->contentView()->geometry(), QRect(10, 3, 300, 80));
    EXPECT_TRUE(c.view->contentView()->isVisibleTo(c.view));
    // The bubble: (7.5, 0.5) sized 305 x 85, its tip 15 below at x = 108.
    EXPECT_EQ(c.view->bubbleRect(), QRectF(7.5, 0.5, 305, 85));
    EXPECT_TRUE(c.view->bubblePath().contains(QPointF(108, 99)));
    EXPECT_FALSE(c.view->bubblePath().contains(QPointF(130, 99)));
    EXPECT_EQ(c.view->glossRect(), QRectF(8, 1, 304, 42));
}

TEST(CalloutView, ScrollsTheMapToBringTheBubbleIn)
{
    struct Case {
        const char *what;
        QRect mapFrame;
        QPoint pinAt;
        double xs;  // points the map moves right
        double ys;  // points the map moves down
    } cases[] = {
        {"room everywhere", {0, 0, 320, 413}, {100, 200}, 0, 0},
        // X = 28 < 38: the map moves right by 10.
        {"near the left edge", {0, 0, 320, 413}, {20, 200}, 10, 0},
        // X = 308 > 282: left by 26.
        {"near the right edge", {0, 0, 320, 413}, {300, 200}, -26, 0},
        // Top room 60 - 102 = -42: down by 49.
        {"near the top", {0, 0, 320, 413}, {100, 60}, 0, 49},
        // Bottom room 413 - 370 - 38 = 5: up by 5.
        {"near the bottom", {0, 0, 320, 413}, {100, 370}, 0, -5},
        // Top room -52 and bottom room 2: only the top counts.
        {"both, the top wins", {0, 0, 320, 90}, {100, 50}, 0, 59},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Callout c(k.mapFrame, k.pinAt);
        const auto region = c.map.region();
        const QPoint frameBefore = c.view->pos();
        const QPointF offsetBefore = c.view->centerOffset();
        c.view->adjustMapRegionIfNeeded();
        const double longitudePoints = k.mapFrame.width() / region.span.longitudeDelta;
        const double latitudePoints = k.mapFrame.height() / region.span.latitudeDelta;
        EXPECT_NEAR(c.map.centerCoordinate().longitude, region.center.longitude - k.xs / longitudePoints, 1e-9);
        EXPECT_NEAR(c.map.centerCoordinate().latitude, region.center.latitude + k.ys / latitudePoints, 1e-9);
        EXPECT_EQ(c.view->pos(), frameBefore - QPoint(int(k.xs), int(k.ys)));
        EXPECT_EQ(c.view->centerOffset(), offsetBefore - QPointF(k.xs, 0));
    }
}

TEST(CalloutView, AMapThatSpansNoDegreesMovesNothing)
{
    // No width: the pin is out of room on both sides, and there is no scale.
    Callout c(QRect(0, 0, 0, 413), QPoint(20, 200));
    const GeoCoordinate centre = c.map.centerCoordinate();
    ASSERT_EQ(c.map.region().span.longitudeDelta, 0.0);
    const QPoint frame = c.view->pos();
    const QPointF offset = c.view->centerOffset();
    c.view->adjustMapRegionIfNeeded();
    EXPECT_EQ(c.map.centerCoordinate(), centre);
    EXPECT_EQ(c.view->pos(), frame);
    EXPECT_EQ(c.view->centerOffset(), offset);
}

TEST(CalloutView, PopsInInThreeStepsAroundThePointerBase)
{
    Callout c(QRect(0, 0, 320, 413), QPoint(100, 200));
    c.map.show();
    // (k - 1)(160 - 108) and (1 - k)(54 - 14 + 8).
    c.view->animateIn();
    EXPECT_EQ(c.view->endFrame(), QRectF(c.view->geometry()));
    EXPECT_NEAR(c.view->xTransformForScale(1.1), 5.2, 1e-9);
    EXPECT_NEAR(c.view->yTransformForScale(1.1), -4.8, 1e-9);
    EXPECT_NEAR(c.view->xTransformForScale(0.95), -2.6, 1e-9);
    EXPECT_DOUBLE_EQ(c.view->currentScale(), 0.001);
    // The point held in place: x = 108, 102 down (54 below the centre).
    const QPointF held(108, 102);
    EXPECT_LT(QLineF(c.view->currentTransform().map(held), held).length(), 1e-6);
    EXPECT_FALSE(c.view->contentView()->isVisibleTo(c.view));

    QStringList steps;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < testsupport::kWaitLimitMs && (c.view->currentScale() != 1.0 || !c.view->runningAnimation().isEmpty())) {
        const QString step = c.view->runningAnimation();
        if (!step.isEmpty() && (steps.isEmpty() || steps.last() != step))
            steps << step;
        if (step == QLatin1String("animateIn") || step == QLatin1String("animateInStepTwo"))
            EXPECT_LT(QLineF(c.view->currentTransform().map(held), held).length(), 1e-6);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    EXPECT_EQ(steps, (QStringList{QStringLiteral("animateIn"), QStringLiteral("animateInStepTwo"),
                                  QStringLiteral("animateInStepThree")}));
    EXPECT_DOUBLE_EQ(c.view->currentScale(), 1.0);
    EXPECT_TRUE(c.view->currentTransform().isIdentity());
    EXPECT_TRUE(c.view->contentView()->isVisibleTo(c.view));
}

TEST(CalloutView, DrawsADarkGlossyBubbleWithItsShadowBelow)
{
    testsupport::TempDocuments documents;
    Callout c(QRect(0, 0, 320, 413), QPoint(100, 200));
    c.view->move(0, 60);
    c.map.show();
    const QImage shot = platform::renderWidget(&c.map);
    const QPoint origin = c.view->pos();
    auto at = [&](double x, double y) { return shot.pixelColor(origin + QPoint(int(x), int(y))); };
    const QColor ground = shot.pixelColor(5, 5);
    // Inside the lower half: black at 0.6 over the ground.
    EXPECT_LT(at(60, 70).lightness(), ground.lightness() / 2);
    // The gloss makes the upper half lighter than the lower.
    EXPECT_GT(at(60, 20).lightness(), at(60, 70).lightness());
    // The pointer is filled down near its tip, and the shadow darkens the
    // ground just below the bubble's bottom edge, away from the pointer.
    EXPECT_LT(at(108, 96).lightness(), ground.lightness() / 2);
    EXPECT_LT(at(200, 89).lightness(), ground.lightness());
    EXPECT_EQ(at(200, 107), ground);
    QDir().mkpath(QStringLiteral(KELVORA_SCREENSHOT_DIR));
    EXPECT_TRUE(platform::saveScreenshot(&c.map, QStringLiteral(KELVORA_SCREENSHOT_DIR "/callout_view.png")));
}
