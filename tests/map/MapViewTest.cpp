/*
 * Exercises the map kit's MapView on its own: the spherical Mercator plane and rectangle
 * arithmetic, point and coordinate conversion, region changes, mouse and touch gestures, overlays
 * drawn through delegate-made views, annotation view reuse, callouts and user-location reports.
 * Each fixture test gets a 320×413 view at level 12 over kFuzhou with a RecordingDelegate
 * attached. The delegate logs every region, overlay and user-location call as a string, so a test
 * can compare the exact sequence. The helper annotation and overlay types return fixed
 * coordinates, and the overlay's view paints a known red, so pixel checks can find it.
 */
#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/MapView.h"
#include "platform/mapkit/MapViewDelegate.h"
#include "platform/mapkit/Overlay.h"
#include "platform/mapkit/OverlayView.h"
#include "platform/mapkit/PinAnnotationView.h"

#include "support/QtPrinters.h"
#include "support/TempDocuments.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <cmath>

using namespace platform;

namespace {

// The centre of every fixture map; conversions and regions are checked against it.
const GeoCoordinate kFuzhou{26.08, 119.30};

// A fixed place whose subtitle is its title with "sub " in front, so the two never match.
class PlaceAnnotation : public Annotation {
public:
    PlaceAnnotation(GeoCoordinate c, QString title) : c_(c), title_(std::move(title)) {}
    GeoCoordinate coordinate() const override { return c_; }
    QString title() const override { return title_; }
    QString subtitle() const override { return QStringLiteral("sub ") + title_; }

private:
    GeoCoordinate c_;
    QString title_;
};

// A box given by its north-west and south-east corners. Map x grows eastward and y southward, so
// the NW corner has the smaller x and y, and the rect's width and height come out positive.
class BoxOverlay : public Overlay {
public:
    BoxOverlay(GeoCoordinate nw, GeoCoordinate se) : nw_(nw), se_(se) {}
    // The midpoint of the corners, e.g. (26.09+26.07)/2 = 26.08 for the box used below.
    GeoCoordinate coordinate() const override { return {(nw_.latitude + se_.latitude) / 2, (nw_.longitude + se_.longitude) / 2}; }
    MapRect boundingMapRect() const override
    {
        const MapPoint a = mapPointForCoordinate(nw_);
        const MapPoint b = mapPointForCoordinate(se_);
        return mapRectMake(a.x, a.y, b.x - a.x, b.y - a.y);
    }

private:
    GeoCoordinate nw_, se_;
};

// Fills the overlay's whole bounding rect in (200, 0, 0), whatever map rect and scale are asked
// for, and counts its draws so a test can see it was painted.
class FillView : public OverlayView {
public:
    using OverlayView::OverlayView;
    void drawMapRect(const MapRect &, double, QPainter *context) override
    {
        ++draws;
        context->fillRect(rectForMapRect(overlay()->boundingMapRect()), QColor(200, 0, 0));
    }
    int draws = 0;
};

// Each region call is logged as "will" or "did", with "*" appended when animated.
class RecordingDelegate : public MapViewDelegate {
public:
    QStringList calls;
    QList<AnnotationView *> tapped;
    GeoCoordinate lastUserLocation;
    int madeViews = 0;

    void regionWillChange(MapView *, bool animated) override { calls << (animated ? "will*" : "will"); }
    void regionDidChange(MapView *, bool animated) override { calls << (animated ? "did*" : "did"); }
    AnnotationView *viewForAnnotation(MapView *map, const std::shared_ptr<Annotation> &a) override
    {
        // Declining the user location leaves the map to use its own marker;
        // UserLocationIsReportedOnlyWhileShown relies on this.
        if (dynamic_cast<UserLocation *>(a.get()))
            return nullptr;
        // madeViews counts only newly built views, so a test can tell a reused view from a new
        // one.
        auto *view = map->dequeueReusableAnnotationView(QStringLiteral("Pin"));
        if (!view) {
            ++madeViews;
            view = new PinAnnotationView(a, QStringLiteral("Pin"));
            view->setCanShowCallout(true);
            auto *button = new QPushButton(QStringLiteral(">"));
            button->resize(24, 24);
            view->setRightCalloutAccessoryView(button);
        } else {
            // A dequeued view still points at the annotation it last showed, so it is rebound
            // here.
            view->setAnnotation(a);
        }
        return view;
    }
    // Logged so a test can see that adding an overlay asks for its view.
    std::unique_ptr<OverlayView> viewForOverlay(MapView *, const std::shared_ptr<Overlay> &o) override
    {
        calls << "viewForOverlay";
        return std::make_unique<FillView>(o);
    }
    void didUpdateUserLocation(MapView *, UserLocation *location) override
    {
        calls << "user";
        lastUserLocation = location->coordinate();
    }
    void calloutTapped(MapView *, AnnotationView *view) override { tapped << view; }
};

class MapViewTest : public ::testing::Test {
protected:
    // Zoom and centre are set before the delegate is attached, so those changes are not logged and
    // each test starts with an empty calls list.
    void SetUp() override
    {
        map = std::make_unique<MapView>(QRect(0, 0, 320, 413));
        map->setZoomLevel(12);
        map->setCenterCoordinate(kFuzhou);
        map->setDelegate(&delegate);
        map->show();
        QApplication::processEvents();
    }
    // Detached first, so the map calls nothing on the delegate while it is being torn down.
    void TearDown() override { map->setDelegate(nullptr); }

    // Press and release go straight to the widget with no move between them, so the map sees a tap
    // rather than a pan.
    void click(QWidget *w, QPointF at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, {}, {});
        QApplication::sendEvent(w, &release);
    }
    // Four equal moves with the left button held; at i = 4 the last move lands exactly on `to`.
    void drag(QPointF from, QPointF to)
    {
        QMouseEvent press(QEvent::MouseButtonPress, from, map->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(map.get(), &press);
        for (int i = 1; i <= 4; ++i) {
            const QPointF p = from + (to - from) * (i / 4.0);
            QMouseEvent move(QEvent::MouseMove, p, map->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(map.get(), &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, to, map->mapToGlobal(to), Qt::LeftButton, {}, {});
        QApplication::sendEvent(map.get(), &release);
    }

    RecordingDelegate delegate;
    std::unique_ptr<MapView> map;
};

TEST(MapPoints, SphericalMercatorPlane)
{
    const MapPoint origin = mapPointForCoordinate({0, 0});
    // The coordinate (0, 0) maps to the centre of the world square.
    EXPECT_DOUBLE_EQ(origin.x, kMapWorldSize / 2);
    EXPECT_NEAR(origin.y, kMapWorldSize / 2, 1e-6);
    const MapPoint nw = mapPointForCoordinate({kMaxMercatorLatitude, -180});
    EXPECT_NEAR(nw.x, 0, 1e-6);
    EXPECT_NEAR(nw.y, 0, 1e-3);
    // Beyond the projection's edge a point stays on the edge.
    EXPECT_NEAR(mapPointForCoordinate({89.9, 0}).y, 0, 1e-3);
    // x grows eastward, y southward.
    const MapPoint a = mapPointForCoordinate({26.12, 119.27});
    const MapPoint b = mapPointForCoordinate({26.04, 119.36});
    EXPECT_LT(a.x, b.x);
    EXPECT_LT(a.y, b.y);
    const GeoCoordinate back = coordinateForMapPoint(a);
    EXPECT_NEAR(back.latitude, 26.12, 1e-9);
    EXPECT_NEAR(back.longitude, 119.27, 1e-9);
}

// Rects are half-open: (10, 20, 30, 40) spans x 10–40 and y 20–60, so it contains its top-left
// corner but not x = 40. It overlaps (39, 59) by one unit and only touches (40, 20).
TEST(MapPoints, RectangleArithmetic)
{
    const MapRect r = mapRectMake(10, 20, 30, 40);
    EXPECT_TRUE(r.contains({10, 20}));
    EXPECT_FALSE(r.contains({40, 20}));
    EXPECT_TRUE(r.intersects(mapRectMake(39, 59, 5, 5)));
    EXPECT_FALSE(r.intersects(mapRectMake(40, 20, 5, 5)));
    // x 10–40 ∩ 30–130 gives 30–40, and y 20–60 ∩ 50–150 gives 50–60, hence (30, 50, 10, 10).
    EXPECT_EQ(r.intersected(mapRectMake(30, 50, 100, 100)), mapRectMake(30, 50, 10, 10));
    EXPECT_TRUE(r.intersected(mapRectMake(100, 100, 1, 1)).isEmpty());
}

TEST_F(MapViewTest, PointsAndCoordinatesConvertBothWays)
{
    // (160, 206.5) is the middle of the 320×413 frame.
    const GeoCoordinate center = map->convertPointToCoordinate(QPointF(160, 206.5));
    EXPECT_NEAR(center.latitude, kFuzhou.latitude, 1e-9);
    EXPECT_NEAR(center.longitude, kFuzhou.longitude, 1e-9);
    // North up, east right.
    const GeoCoordinate topRight = map->convertPointToCoordinate(QPointF(320, 0));
    const GeoCoordinate bottomLeft = map->convertPointToCoordinate(QPointF(0, 413));
    EXPECT_GT(topRight.latitude, kFuzhou.latitude);
    EXPECT_GT(topRight.longitude, kFuzhou.longitude);
    EXPECT_LT(bottomLeft.latitude, kFuzhou.latitude);
    EXPECT_LT(bottomLeft.longitude, kFuzhou.longitude);
    // At level 12 a pixel is 2^8 map points: the frame is 320 px = 320/1048576 of the world.
    EXPECT_NEAR(topRight.longitude - bottomLeft.longitude, 320.0 * 360.0 / (256 << 12), 1e-9);

    const QPointF p = map->convertCoordinateToPoint({26.1, 119.31});
    const GeoCoordinate c = map->convertPointToCoordinate(p);
    EXPECT_NEAR(c.latitude, 26.1, 1e-9);
    EXPECT_NEAR(c.longitude, 119.31, 1e-9);

    // From another widget's coordinates.
    QWidget host;
    // The map sits 47 px down in the host, so the host point 206.5 + 47 = 253.5 is still the map's
    // centre.
    host.resize(400, 500);
    map->setParent(&host);
    map->move(0, 47);
    host.show();
    const GeoCoordinate viaHost = map->convertPointToCoordinate(QPointF(160, 253.5), &host);
    EXPECT_NEAR(viaHost.latitude, kFuzhou.latitude, 1e-9);
    // The map is detached before the stack host is destroyed; otherwise the host would delete a
    // child that the unique_ptr also owns.
    map->setParent(nullptr);
}

TEST_F(MapViewTest, RegionMatchesZoomAndSetRegionFitsIt)
{
    const CoordinateRegion region = map->region();
    EXPECT_NEAR(region.center.latitude, kFuzhou.latitude, 1e-9);
    EXPECT_NEAR(region.span.longitudeDelta, 320.0 * 360.0 / (256 << 12), 1e-9);
    EXPECT_GT(region.span.latitudeDelta, 0);

    // The frame is ≈0.110° wide at level 12, 0.055° at 13 and 0.027° at 14. Level 13 is the
    // deepest level whose frame still covers 0.05° both ways; in latitude, 413 px gives ≈0.064° at
    // 24.87°.
    map->setRegion({{24.87, 118.68}, {0.05, 0.05}});
    EXPECT_EQ(map->zoomLevel(), 13);
    EXPECT_GE(map->region().span.longitudeDelta, 0.05);
    EXPECT_GE(map->region().span.latitudeDelta, 0.05);
    EXPECT_NEAR(map->centerCoordinate().latitude, 24.87, 1e-9);
}

TEST_F(MapViewTest, RegionChangesAreBracketed)
{
    // Centre, level 14 and the clamped 99 are three real changes, each bracketed by one will/did
    // pair; setting 14 a second time adds nothing.
    map->setCenterCoordinate({26.1, 119.4});
    map->setZoomLevel(14);
    map->setZoomLevel(14); // no change, no calls
    map->setZoomLevel(99); // clamped to the deepest level
    EXPECT_EQ(map->zoomLevel(), MapView::kMaxZoomLevel);
    EXPECT_EQ(delegate.calls, (QStringList{"will", "did", "will", "did", "will", "did"}));

    delegate.calls.clear();
    map->setCenterCoordinate(kFuzhou, true);
    // The calls of an animated move come later, so the test waits for both before checking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.calls.size() == 2; }, testsupport::kWaitLimitMs));
    EXPECT_EQ(delegate.calls, (QStringList{"will*", "did*"}));
    EXPECT_NEAR(map->centerCoordinate().longitude, kFuzhou.longitude, 1e-9);
}

TEST_F(MapViewTest, MouseDragPansAndWheelZoomsAroundTheCursor)
{
    const GeoCoordinate underStart = map->convertPointToCoordinate(QPointF(100, 100));
    // The drag moves 100 px right and 50 px down; the ground under the start point must end up
    // under the end point.
    drag(QPointF(100, 100), QPointF(200, 150));
    EXPECT_EQ(delegate.calls, (QStringList{"will", "did"}));
    // The ground follows the pointer.
    const GeoCoordinate underEnd = map->convertPointToCoordinate(QPointF(200, 150));
    EXPECT_NEAR(underEnd.latitude, underStart.latitude, 1e-9);
    EXPECT_NEAR(underEnd.longitude, underStart.longitude, 1e-9);

    delegate.calls.clear();
    const QPointF at(80, 300);
    const GeoCoordinate before = map->convertPointToCoordinate(at);
    // One notch of 120 steps one level in, from 12 to 13, and keeps the coordinate under the
    // cursor fixed.
    QWheelEvent wheel(at, map->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(map.get(), &wheel);
    EXPECT_EQ(map->zoomLevel(), 13);
    EXPECT_EQ(delegate.calls, (QStringList{"will", "did"}));
    const GeoCoordinate after = map->convertPointToCoordinate(at);
    EXPECT_NEAR(after.latitude, before.latitude, 1e-9);
    EXPECT_NEAR(after.longitude, before.longitude, 1e-9);

    // A short press is a tap, not a pan.
    delegate.calls.clear();
    click(map.get(), QPointF(50, 50));
    // A press and release with no movement changes no region, so nothing is logged.
    EXPECT_TRUE(delegate.calls.isEmpty());
}

TEST_F(MapViewTest, TouchPansAndPinchZooms)
{
    QPointingDevice *device = QTest::createTouchDevice();
    // A single finger pans like the mouse drag, moving the ground along with the touch.
    const GeoCoordinate underStart = map->convertPointToCoordinate(QPointF(100, 100));
    QTest::touchEvent(map.get(), device).press(0, QPoint(100, 100));
    QTest::touchEvent(map.get(), device).move(0, QPoint(130, 120));
    QTest::touchEvent(map.get(), device).move(0, QPoint(160, 140));
    QTest::touchEvent(map.get(), device).release(0, QPoint(160, 140));
    EXPECT_EQ(delegate.calls, (QStringList{"will", "did"}));
    const GeoCoordinate underEnd = map->convertPointToCoordinate(QPointF(160, 140));
    EXPECT_NEAR(underEnd.latitude, underStart.latitude, 1e-9);

    delegate.calls.clear();
    // The fingers start 40 px apart and end 160 px apart.
    QTest::touchEvent(map.get(), device).press(0, QPoint(140, 200)).press(1, QPoint(180, 200));
    QTest::touchEvent(map.get(), device).move(0, QPoint(80, 200)).move(1, QPoint(240, 200));
    QTest::touchEvent(map.get(), device).release(0, QPoint(80, 200)).release(1, QPoint(240, 200));
    // Four times the distance: two levels in.
    EXPECT_EQ(map->zoomLevel(), 14);
    EXPECT_EQ(delegate.calls, (QStringList{"will", "did"}));
}

TEST_F(MapViewTest, OverlaysAreDrawnThroughTheirViewsAndCanBeRemoved)
{
    // The box spans 26.07–26.09 and 119.29–119.31, so the map centre is inside it and (26.10,
    // 119.28) lies outside it to the north-west.
    auto overlay = std::make_shared<BoxOverlay>(GeoCoordinate{26.09, 119.29}, GeoCoordinate{26.07, 119.31});
    map->addOverlay(overlay);
    EXPECT_EQ(delegate.calls, QStringList{"viewForOverlay"});
    ASSERT_EQ(map->overlays().size(), 1);
    // The static_cast holds because the delegate always returns a FillView.
    auto *view = static_cast<FillView *>(map->viewForOverlay(overlay.get()));
    ASSERT_NE(view, nullptr);

    QImage shot = map->grab().toImage();
    const QPoint inside = map->convertCoordinateToPoint({26.08, 119.30}).toPoint();
    const QPoint outside = map->convertCoordinateToPoint({26.10, 119.28}).toPoint();
    EXPECT_EQ(shot.pixelColor(inside), QColor(200, 0, 0));
    EXPECT_NE(shot.pixelColor(outside), QColor(200, 0, 0));
    EXPECT_GE(view->draws, 1);

    map->removeOverlay(overlay);
    EXPECT_TRUE(map->overlays().isEmpty());
    shot = map->grab().toImage();
    // After removal the same pixel no longer shows the overlay's red.
    EXPECT_NE(shot.pixelColor(inside), QColor(200, 0, 0));
}

TEST_F(MapViewTest, BaseMapIsNeutralGroundWithAGraticule)
{
    // Samples the middle row and the middle column; at least one colour besides the ground is
    // expected from grid lines.
    const QImage shot = map->grab().toImage();
    QSet<QRgb> colours;
    for (int x = 0; x < shot.width(); ++x)
        colours.insert(shot.pixel(x, shot.height() / 2));
    for (int y = 0; y < shot.height(); ++y)
        colours.insert(shot.pixel(shot.width() / 2, y));
    EXPECT_TRUE(colours.contains(QColor(0xEE, 0xEB, 0xE4).rgb()));
    EXPECT_GE(colours.size(), 2); // ground and grid lines
}

TEST_F(MapViewTest, AnnotationViewsAreReusedByIdentifier)
{
    auto first = std::make_shared<PlaceAnnotation>(kFuzhou, QStringLiteral("one"));
    map->addAnnotation(first);
    AnnotationView *view = map->viewForAnnotation(first.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(delegate.madeViews, 1);
    EXPECT_EQ(view->annotation(), first);
    // The pin's tip stands on the coordinate.
    const QPointF tip = map->convertCoordinateToPoint(kFuzhou);
    EXPECT_NEAR(view->geometry().center().x(), tip.x(), 1.0);
    // QRect::bottom() is top + height − 1, so bottom() + 1 is the pin's lower edge, which must
    // touch the coordinate.
    EXPECT_NEAR(view->geometry().bottom() + 1, tip.y(), 1.0);

    // The removed annotation's view goes back to the queue, so the next annotation takes it and no
    // new view is built.
    map->removeAnnotation(first);
    auto second = std::make_shared<PlaceAnnotation>(GeoCoordinate{26.085, 119.305}, QStringLiteral("two"));
    map->addAnnotation(second);
    EXPECT_EQ(map->viewForAnnotation(second.get()), view);
    EXPECT_EQ(view->annotation(), second);
    EXPECT_EQ(delegate.madeViews, 1);

    // An annotation far off screen has no view until the map comes to it.
    auto far = std::make_shared<PlaceAnnotation>(GeoCoordinate{30.75, 120.76}, QStringLiteral("far"));
    map->addAnnotation(far);
    EXPECT_EQ(map->viewForAnnotation(far.get()), nullptr);
    map->setCenterCoordinate({30.75, 120.76});
    EXPECT_NE(map->viewForAnnotation(far.get()), nullptr);
    // The view that scrolled away went back to the queue and came out for the new pin.
    EXPECT_EQ(map->viewForAnnotation(second.get()), nullptr);
    EXPECT_EQ(delegate.madeViews, 1);
}

TEST_F(MapViewTest, CalloutShowsTheAccessoryAndReportsBubbleTaps)
{
    auto place = std::make_shared<PlaceAnnotation>(kFuzhou, QStringLiteral("Camera 7"));
    map->addAnnotation(place);
    AnnotationView *view = map->viewForAnnotation(place.get());
    ASSERT_NE(view, nullptr);
    auto *button = qobject_cast<QPushButton *>(view->rightCalloutAccessoryView());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(map->calloutView(), nullptr);

    // A tap on the pin opens the callout and moves the accessory button into it, above the pin.
    click(view, QPointF(view->width() / 2.0, view->height() / 2.0));
    QWidget *callout = map->calloutView();
    ASSERT_NE(callout, nullptr);
    EXPECT_EQ(map->selectedAnnotationView(), view);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(callout->isAncestorOf(button));
    EXPECT_LE(callout->geometry().bottom(), view->geometry().top() + 1);

    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    // A press on the accessory reaches only the button; only a tap on the bubble's own body, at
    // (6, 6), is reported as calloutTapped.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(delegate.tapped.isEmpty());

    click(callout, QPointF(6, 6));
    ASSERT_EQ(delegate.tapped.size(), 1);
    EXPECT_EQ(delegate.tapped[0], view);

    // A tap on the bare map closes the callout and gives the accessory back.
    click(map.get(), QPointF(20, 400));
    EXPECT_EQ(map->calloutView(), nullptr);
    EXPECT_EQ(button->parentWidget(), view);
    EXPECT_EQ(view->rightCalloutAccessoryView(), button);
}

// A camera's name from the server is shown in the callout as sent.
TEST_F(MapViewTest, TheCalloutShowsItsTitleAsText)
{
    // Carries rich-text tags; a label set to PlainText shows them literally instead of rendering
    // bold.
    const QString name = QStringLiteral("a<b>c</b>d");
    auto place = std::make_shared<PlaceAnnotation>(kFuzhou, name);
    map->addAnnotation(place);
    AnnotationView *view = map->viewForAnnotation(place.get());
    ASSERT_NE(view, nullptr);
    click(view, QPointF(view->width() / 2.0, view->height() / 2.0));
    QWidget *callout = map->calloutView();
    ASSERT_NE(callout, nullptr);
    int shown = 0;
    for (QLabel *label : callout->findChildren<QLabel *>()) {
        if (label->text() != name)
            continue;
        ++shown;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    // Exactly one label shows the title, so it is not also repeated in another label.
    EXPECT_EQ(shown, 1);
}

TEST_F(MapViewTest, UserLocationIsReportedOnlyWhileShown)
{
    // While the map is not showing the user location, updates are ignored and no "user" call is
    // made.
    map->updateUserLocation({26.0, 119.2});
    EXPECT_FALSE(delegate.calls.contains("user"));

    map->setShowsUserLocation(true);
    map->updateUserLocation({26.07, 119.31});
    ASSERT_EQ(delegate.calls.count("user"), 1);
    EXPECT_EQ(delegate.lastUserLocation, (GeoCoordinate{26.07, 119.31}));
    EXPECT_EQ(map->userLocation()->coordinate(), (GeoCoordinate{26.07, 119.31}));
    // The delegate declined: the kit's own marker shows it, and it is not a listed annotation.
    EXPECT_NE(dynamic_cast<UserLocationView *>(map->viewForAnnotation(map->userLocation())), nullptr);
    EXPECT_TRUE(map->annotations().isEmpty());

    // Switching it off again silences further updates, so the count stays at one.
    map->setShowsUserLocation(false);
    map->updateUserLocation({26.0, 119.2});
    EXPECT_EQ(delegate.calls.count("user"), 1);
}

} // namespace
