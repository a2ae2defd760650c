// The screen's own behaviour: closing once, nothing to play, favourites, the
// layers a tap brings forward, and the member camera's controls.
#include "PlayerFixture.h"

#include "core/manager/CoreManager.h"
#include "api/SampleData.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"

#include <QLabel>
#include <QTest>

using namespace playertest;
using testsupport::waitUntil;

namespace {
// This is the state text shown whenever there is no playable address. Several tests below expect
// it after the address request finishes.
const QString kBusy = QStringLiteral("现在访问人数过多，请稍候再试");
}

// Three close requests race here. Only the first may stop playback, send a report and dismiss the
// screen. The later ones must do nothing.
TEST_F(PlayerTest, ClosingTwiceStopsReportsAndDismissesOnce)
{
    // Back tapped twice, then the background notification on top.
    Varlo camera = goodCamera();
    camera.rtspAddr = clipServer().url();
    presentCamera(camera);
    ASSERT_TRUE(waitForFrames(1));
    int dismissed = 0;
    // Destruction of the controller stands for its dismissal. The second tap runs only while
    // player still points at the screen, so it is skipped if the first tap already destroyed it.
    QObject::connect(player.data(), &QObject::destroyed, [&] { ++dismissed; });
    tapBack();
    if (player)
        tapBack();
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidEnterBackgroundNotification);
    ASSERT_TRUE(waitForDismissal());
    // One report and one destruction after three close requests show that the repeats were
    // ignored.
    EXPECT_EQ(reportsAfterClose(1).size(), 1);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(PlayerTest, TheBackgroundNotificationClosesAndReports)
{
    Varlo camera = goodCamera();
    camera.rtspAddr = clipServer().url();
    presentCamera(camera);
    ASSERT_TRUE(waitForFrames(1));
    // The raw pointer is kept because isClosed is read right after the posts, before dismissal has
    // been awaited.
    auto *screen = player.data();
    // The first post closes the screen before post returns, since isClosed is already true on the
    // next check. The second post must not add a report.
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidEnterBackgroundNotification);
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidEnterBackgroundNotification);
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(reportsAfterClose(1).size(), 1);
    ASSERT_TRUE(waitForDismissal());
    // Gone screens hear nothing more.
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidEnterBackgroundNotification);
}

TEST_F(PlayerTest, NoPlayAddressStopsTheSpinnerAndSaysSo)
{
    // An empty payload from the server leaves the screen with no play address. The spinner must be
    // turning before the request finishes and stopped after it, with playStatus "1" and no played
    // URL.
    server.setFault(standin::PlatformServer::Fault::EmptyPayload);
    presentCamera(goodCamera());
    EXPECT_TRUE(spinnerTurning()) << "the spinner turns while the address is asked for";
    ASSERT_TRUE(waitForTask());
    EXPECT_EQ(stateText(), kBusy);
    EXPECT_FALSE(spinnerTurning());
    EXPECT_EQ(player->playStatus(), QStringLiteral("1"));
    EXPECT_FALSE(player->playedUrl().isValid());
    tapBack();
    // A count of zero is expected here, so the close is checked for sending nothing.
    EXPECT_TRUE(reportsAfterClose(0).isEmpty()) << "a camera without an address sends no report";
}

TEST_F(PlayerTest, AnAddressThatFormsNoUrlStopsTheSpinnerAndPlaysNothing)
{
    // The {camera} placeholder is filled in, but the resulting address is still no URL. An
    // unchanged setupCount shows that nothing reaches the setup step.
    server.setRtspBase(QStringLiteral("not a url {camera}"));
    const size_t setupsBefore = setupCount();
    presentCamera(goodCamera());
    ASSERT_TRUE(waitForTask());
    EXPECT_EQ(stateText(), kBusy);
    EXPECT_FALSE(spinnerTurning());
    EXPECT_FALSE(player->playedUrl().isValid());
    EXPECT_EQ(setupCount(), setupsBefore);
}

// An address the library would open on the user's machine is refused like
// one that forms no URL, before the library is given it; a recorded video's
// address as well.
TEST_F(PlayerTest, ALocalAddressFromTheServerIsNeverPlayed)
{
    // Each base has a scheme that playableUrl refuses. Each pass presents a fresh screen and
    // dismisses it before the next base is tried.
    for (const char *base : {"file:///etc/passwd#{camera}", "smb://server/share/{camera}", "v4l2:///dev/video0#{camera}"}) {
        server.setRtspBase(QString::fromLatin1(base));
        presentCamera(goodCamera());
        ASSERT_TRUE(waitForTask()) << base;
        EXPECT_EQ(stateText(), kBusy) << base;
        EXPECT_FALSE(spinnerTurning()) << base;
        EXPECT_FALSE(player->playedUrl().isValid()) << base;
        // A null media() shows that the address was refused before any media was made from it.
        EXPECT_EQ(player->mediaPlayer()->media(), nullptr) << base;
        tapBack();
        ASSERT_TRUE(waitForDismissal()) << base;
    }
    // A recorded video's address goes through the same check. It is read right after present, with
    // no wait for a task.
    VideoInfo video;
    video.rtsp = QStringLiteral("file:///etc/passwd");
    present([&](MVLCMovieViewController &p) { p.setVideoInfo(video); });
    EXPECT_EQ(stateText(), kBusy);
    EXPECT_EQ(player->mediaPlayer()->media(), nullptr);
}

// Two taps on the star both confirm with the same alert, yet the store holds the camera only once.
TEST_F(PlayerTest, FavouritesAreConfirmedOnlyWhenStored)
{
    const Varlo camera = goodCamera();
    presentCamera(camera);
    ASSERT_TRUE(waitForTask());
    auto *fav = player->view()->findChild<platform::UIButton *>(QStringLiteral("favBtn"));
    ASSERT_NE(fav, nullptr);
    QTest::mouseClick(fav, Qt::LeftButton);
    QTest::mouseClick(fav, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return alerts.size() == 2; }));
    EXPECT_EQ(alerts, (QStringList{"信息|收藏成功", "信息|收藏成功"}));
    // The store is queried by the camera's cityId with no type code. Exactly one entry, with the
    // same varloId, is expected.
    const auto favourites = CoreManager::queryFavVarloByTypeCode(std::nullopt, *camera.cityId);
    ASSERT_EQ(favourites.size(), 1);
    EXPECT_EQ(favourites[0].varloId, camera.varloId);

    // A store that cannot be written.
    alerts.clear();
    // The documents folder is pointed at a path inside ServerUrl.plist, so the store cannot be
    // written. The old value is restored before the alert is awaited, so the store must be reached
    // during addfavVarlo itself.
    const QByteArray documentsDir = qgetenv("KELVORA_DOCUMENTS");
    qputenv("KELVORA_DOCUMENTS", documents.filePath("ServerUrl.plist/not-a-folder").toUtf8());
    player->addfavVarlo();
    qputenv("KELVORA_DOCUMENTS", documentsDir);
    ASSERT_TRUE(waitUntil([&] { return alerts.size() == 1; }));
    EXPECT_EQ(alerts, (QStringList{"信息|收藏失败"}));
}

TEST_F(PlayerTest, FavouritesWithoutACameraStoreNothing)
{
    // A screen given only a recorded video has no camera to keep. addfavVarlo reports failure, and
    // nothing is stored under 350100.
    VideoInfo video;
    video.rtsp = clipServer().url();
    present([&](MVLCMovieViewController &p) { p.setVideoInfo(video); });
    player->addfavVarlo();
    ASSERT_TRUE(waitUntil([&] { return alerts.size() == 1; }));
    EXPECT_EQ(alerts, (QStringList{"信息|收藏失败"}));
    EXPECT_TRUE(CoreManager::queryFavVarloByTypeCode(std::nullopt, QStringLiteral("350100")).isEmpty());
}

// The bar names what plays, and offers the star only where there is a camera
// to keep.
TEST_F(PlayerTest, TheTitleBarNamesTheCameraOrTheVideoAndOnlyACameraHasTheStar)
{
    const standin::SampleEvent *single = singleCameraEvent();
    ASSERT_NE(single, nullptr);
    const ActionInfo event = ActionInfo::dic2Object(single->object);
    const Varlo eventCamera =
        Varlo::dic2Object(standin::SampleData::instance().camera(single->cameraKeys.first())->object);
    // The event's name must differ from its camera's puName. Otherwise the event case could not
    // show which of the two names the bar uses.
    ASSERT_NE(eventCamera.puName, event.actionName);
    VideoInfo video;
    video.videoName = QStringLiteral("春节灯会回顾");
    video.rtsp = clipServer().url();

    const struct {
        const char *name;
        std::function<void(MVLCMovieViewController &)> configure;
        QString title;
        bool star;
    } cases[] = {
        {"a camera", [&](MVLCMovieViewController &p) { p.setVarlo(goodCamera()); }, *goodCamera().puName, true},
        {"an event's camera", [&](MVLCMovieViewController &p) { p.setActionInfo(event); }, *eventCamera.puName, true},
        {"a recorded video", [&](MVLCMovieViewController &p) { p.setVideoInfo(video); }, *video.videoName, false},
    };
    // Each case configures a fresh screen and compares the title label and the star's visibility
    // within the player's view. The screen is then dismissed before the next case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        present(c.configure);
        ASSERT_TRUE(waitForTask());
        EXPECT_EQ(player->view()->findChild<QLabel *>(QStringLiteral("titleLable"))->text(), c.title);
        auto *fav = player->view()->findChild<platform::UIButton *>(QStringLiteral("favBtn"));
        ASSERT_NE(fav, nullptr);
        EXPECT_EQ(fav->isVisibleTo(player->view()), c.star);
        player->dismiss();
        ASSERT_TRUE(waitForDismissal());
    }
}

TEST_F(PlayerTest, EachSingleTapBringsTheOtherLayerForward)
{
    Varlo camera = goodCamera();
    camera.rtspAddr = clipServer().url();
    presentCamera(camera);
    QWidget *root = player->view();
    auto *movie = root->findChild<QWidget *>(QStringLiteral("movieView"));
    auto *back = root->findChild<QWidget *>(QStringLiteral("backview"));
    // A later Qt child paints above its earlier siblings. front() therefore picks whichever of the
    // two layers comes later in root's child list.
    const auto front = [&] {
        const QObjectList order = root->children();
        return order.indexOf(movie) > order.indexOf(back) ? movie : back;
    };
    EXPECT_EQ(front(), back) << "the controls show when the screen opens";
    EXPECT_TRUE(back->isVisible());
    const auto tapVideo = [&] {
        // Where the video shows and no control lies: the tap reaches the video
        // through the layer in front of it. (Through the window system, so the
        // widget under the finger gets it.)
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(160, 380));
        // Waiting three tap intervals lets the recognizer settle the click as a single tap rather
        // than the start of a double tap.
        QTest::qWait(platform::UITapGestureRecognizer::tapInterval() * 3);
    };
    tapVideo();
    // The first tap turns the HUD on and keeps the controls' layer forward. The second hides the
    // HUD and raises the video. The third brings the controls back.
    EXPECT_TRUE(player->hudVisibility());
    EXPECT_EQ(front(), back) << "the first tap brings the controls' layer forward";
    tapVideo();
    EXPECT_FALSE(player->hudVisibility());
    EXPECT_EQ(front(), movie);
    tapVideo();
    EXPECT_EQ(front(), back);

    // A double tap is no single tap.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(160, 380));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(160, 380));
    QTest::qWait(platform::UITapGestureRecognizer::tapInterval() * 3);
    EXPECT_EQ(front(), back);
}

TEST_F(PlayerTest, AMemberCameraWithAccessGetsTheControls)
{
    Varlo camera = goodCamera();
    camera.accessFlag = QStringLiteral("1");
    camera.rtspAddr = clipServer().url();
    // A logged-in screen with area 350100 and reqFlag "2", showing a camera with accessFlag "1",
    // shows the controls only once the stream has started. It then refuses landscape left but
    // allows upside-down portrait.
    present([&](MVLCMovieViewController &p) {
        p.setVarlo(camera);
        p.setLogingFlag(true);
        p.setAreaCode(QStringLiteral("350100"));
        p.setReqFlag(QStringLiteral("2"));
    });
    auto *controls = player->view()->findChild<QWidget *>(QStringLiteral("controllerView"));
    ASSERT_NE(controls, nullptr);
    EXPECT_FALSE(controls->isVisible()) << "hidden until the stream starts";
    ASSERT_TRUE(waitForTask());
    EXPECT_TRUE(controls->isVisible());
    EXPECT_FALSE(player->shouldAutorotateToInterfaceOrientation(
        MVLCMovieViewController::InterfaceOrientation::LandscapeLeft));
    EXPECT_TRUE(player->shouldAutorotateToInterfaceOrientation(
        MVLCMovieViewController::InterfaceOrientation::PortraitUpsideDown));

    QStringList codes;
    QObject::connect(player.data(), &MVLCMovieViewController::controlled, [&](const QString &c) { codes << c; });
    // The eight buttons are clicked in this order and must emit the codes "1" to "8" through the
    // controlled signal.
    for (const char *name : {"upBtn", "downBtn", "leftBtn", "rightBtn", "lightBtn", "darkBtn", "bigBtn", "smallBtn"}) {
        auto *button = controls->findChild<platform::UIButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(codes, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));

    auto *movie = player->view()->findChild<QWidget *>(QStringLiteral("movieView"));
    int swipes = 0;
    // Exactly four swipe recognizers must be on the video view.
    for (auto *g : platform::UIGestureRecognizer::recognizersOf(movie))
        swipes += qobject_cast<platform::UISwipeGestureRecognizer *>(g) != nullptr;
    EXPECT_EQ(swipes, 4);
    codes.clear();
    // An upward drag through the window, from y 300 to 160, is recognised as a swipe and gives
    // code "1", the same code as upBtn.
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(160, 300));
    QTest::mouseMove(window->windowHandle(), QPoint(160, 200));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(160, 160));
    EXPECT_EQ(codes, (QStringList{"1"})) << "a swipe up on the video is the up control";
    EXPECT_TRUE(platform::saveScreenshot(window.get(), QStringLiteral(KELVORA_PLAYER_SHOT_DIR "/player-member.png")));
}

TEST_F(PlayerTest, AnOrdinaryCameraHasNoControlsAndTurnsEveryWay)
{
    // The access flag is the same as for the member camera, but with no login, area or reqFlag
    // set. The screen shows no controls, allows landscape right, and makes no camera controller.
    Varlo camera = goodCamera();
    camera.accessFlag = QStringLiteral("1");
    camera.rtspAddr = clipServer().url();
    presentCamera(camera);
    ASSERT_TRUE(waitForTask());
    EXPECT_FALSE(player->view()->findChild<QWidget *>(QStringLiteral("controllerView"))->isVisible());
    EXPECT_TRUE(player->shouldAutorotateToInterfaceOrientation(
        MVLCMovieViewController::InterfaceOrientation::LandscapeRight));
    EXPECT_TRUE(player->ptzctroller() == nullptr);
}

TEST_F(PlayerTest, AControllableCameraGetsItsCameraController)
{
    Varlo camera = goodCamera();
    camera.rtspAddr = clipServer().url();
    // ptzlag "1" plus a control host and setControllable make the screen build a camera
    // controller. Port "0" is one the controller refuses to send to, as the refused cases of the
    // camera-control tests show.
    camera.ptzlag = QStringLiteral("1");
    camera.vauptzadd = QStringLiteral("127.0.0.1");
    camera.vauptzport = QStringLiteral("0");
    present([&](MVLCMovieViewController &p) {
        p.setVarlo(camera);
        p.setControllable(true);
    });
    EXPECT_NE(player->ptzctroller(), nullptr);
    QStringList codes;
    QObject::connect(player.data(), &MVLCMovieViewController::controlled, [&](const QString &c) { codes << c; });
    player->bigAction();
    EXPECT_EQ(codes, QStringList{"7"}) << "the control entry is reached; it sends nothing";
}

TEST_F(PlayerTest, EscapeClosesThePlayerAndReportsOnce)
{
    Varlo camera = goodCamera();
    camera.rtspAddr = clipServer().url();
    presentCamera(camera);
    ASSERT_TRUE(waitForFrames(1));
    // A key click with no target widget goes to the focused window. The test therefore waits until
    // the player's window has focus.
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    // As a desktop user presses it: to the window with the focus.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
    ASSERT_TRUE(waitForDismissal());
    EXPECT_EQ(reportsAfterClose(1).size(), 1);
    EXPECT_EQ(host->presentedViewController(), nullptr);
}
