// The live player against a live camera (GStreamer's RTSP server with a live
// source, joined between two keyframes) with the shipped playout delay: what
// the viewer sees, how it gets there over refused or lost transports, and the
// play report as always.
#include "PlayerFixture.h"

#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "rtsp/PictureChecks.h"
#include "rtsp/ScriptedRtspServer.h"
#include "support/ShownPictures.h"

#include <QImage>
#include <QLabel>

#include <chrono>

using namespace playertest;
using standin::rtsp::ClipRtspServer;
using standin::rtsp::HostileVideo;
using standin::rtsp::ScriptedRtspServer;
using standin::rtsp::looksGrey;
using testsupport::kWaitLimitMs;
using testsupport::lookAtScreen;
using testsupport::waitUntil;

namespace {

double meanGrey(const QImage &image, const QRect &area)
{
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2, ++n)
            sum += qGray(image.pixel(x, y));
    return n ? sum / n : 0;
}

class PlayerLiveTest : public PlayerTest {
protected:
    // The camera every network plays, at the live server's address.
    MVLCMovieViewController *presentLive(const ClipRtspServer &live, const char *netType = "1")
    {
        Varlo camera = goodCamera();
        camera.rtspAddr = live.url();
        camera.netType = QString::fromLatin1(netType);
        camera.linkType = QStringLiteral("0");
        return presentCamera(camera);
    }
    QWidget *spinner() const
    {
        return player->view()->findChild<platform::UIActivityIndicatorView *>(QStringLiteral("activityView"));
    }
    QLabel *label() const { return player->view()->findChild<QLabel *>(QStringLiteral("stateLable")); }
    // Waits for pictures, checking each new one on the way.
    void waitForCleanPictures(int frames)
    {
        int checked = 0;
        ASSERT_TRUE(waitUntil([&] {
            const int count = player->mediaPlayer()->frameSink()->frameCount();
            if (count > checked) {
                checked = count;
                EXPECT_FALSE(looksGrey(player->mediaPlayer()->frameSink()->lastFrame())) << "picture " << count;
            }
            return count >= frames;
        }, kWaitLimitMs)) << "pictures: " << player->mediaPlayer()->frameSink()->frameCount()
                       << ", state text: " << stateText().toStdString();
    }
    const platform::media::FrameSink &sink() const { return *player->mediaPlayer()->frameSink(); }
};

} // namespace

TEST_F(PlayerLiveTest, JoinedBetweenKeyframesShowsNoGreyAndNothingOverThePlayingPicture)
{
    ClipRtspServer live;
    ClipRtspServer::Live camera;
    camera.keyframeAfterMs = 1000;
    camera.honoursKeyframeRequests = false;
    ASSERT_TRUE(live.startLive(0, camera));
    presentLive(live);

    // Until a picture decodes whole, the spinner and the state text stay.
    ASSERT_TRUE(waitUntil([&] { return !stateText().isEmpty(); }));
    EXPECT_TRUE(spinner()->isVisible());
    EXPECT_TRUE(label()->isVisible());
    waitForCleanPictures(1);
    // The pictures start at the camera's keyframe: the ones it sent before
    // (which need an earlier one) are left out.
    const auto first = lookAtScreen(sink());
    ASSERT_TRUE(first.has_value());
    const auto keyframes = live.sentKeyframes();
    ASSERT_FALSE(keyframes.empty());
    EXPECT_FALSE(keyframes[0].requested);
    EXPECT_GT(keyframes[0].picture, 0) << "the camera sent nothing before its keyframe";
    EXPECT_GE(first->number, keyframes[0].picture);
    EXPECT_LE(first->count, first->number - keyframes[0].picture + 1);
    // Then the video moves on with the camera: each new picture on the screen
    // is a later one of the camera's. (That none is lost on the way is
    // media_live_tests' to show; one the library drops as late on a busy
    // machine is not this screen's fault.)
    const auto from = lookAtScreen(sink());
    ASSERT_TRUE(from.has_value());
    waitForCleanPictures(from->count + 12);
    const auto later = lookAtScreen(sink());
    ASSERT_TRUE(later.has_value());
    EXPECT_GE(later->number - from->number, later->count - from->count);
    EXPECT_TRUE(waitUntil([&] { return !spinner()->isVisible() && !label()->isVisible(); }));
    const QImage shot = platform::renderWidget(window.get());
    EXPECT_TRUE(shot.save(QStringLiteral(KELVORA_PLAYER_SHOT_DIR "/player-live-playing.png")));

    tapBack();
    const auto reports = reportsAfterClose(1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].value("status"), QStringLiteral("1"));
    EXPECT_EQ(reports[0].value("subStatus"), QStringLiteral("1"));
    EXPECT_EQ(reports[0].value("errorMsg"), QString());
}

TEST_F(PlayerLiveTest, TheStateTextStaysReadableOverAWhitePicture)
{
    ClipRtspServer live;
    ClipRtspServer::Live camera;
    camera.pattern = QStringLiteral("white");
    camera.keyframeAfterMs = 50;
    ASSERT_TRUE(live.startLive(0, camera));
    Varlo shown = goodCamera();
    presentLive(live);
    waitForCleanPictures(1);
    // The camera goes away: the error text comes over the last picture.
    live.stop();
    ASSERT_TRUE(waitUntil([&] { return player->playSubStatus() == QStringLiteral("3") && label()->isVisible(); }))
        << "sub-status " << player->playSubStatus().toStdString() << ", state text \"" << stateText().toStdString()
        << "\", shown " << label()->isVisible() << ", player state " << player->mediaPlayer()->state();
    const QImage shot = platform::renderWidget(window.get());
    EXPECT_TRUE(shot.save(QStringLiteral(KELVORA_PLAYER_SHOT_DIR "/player-text-over-white.png")));
    // White around the text, a dark band under it.
    const QRect band = label()->geometry().translated(label()->parentWidget()->mapTo(window.get(), QPoint()));
    EXPECT_GT(meanGrey(shot, band.adjusted(0, -30, 0, -band.height() - 10)), 200);
    EXPECT_LT(meanGrey(shot, band), 140);
}

// A camera whose time never moves (the same keyframe over and over, time
// stamp and all) would leave "视频加载中 0%" up for ever: once nothing
// playable has come for the silence limit, the screen shows its failure text.
TEST_F(PlayerLiveTest, ACameraWhoseTimeNeverMovesEndsInTheFailureText)
{
    ScriptedRtspServer frozen;
    frozen.setVideo(HostileVideo::FrozenKeyframes);
    ASSERT_TRUE(frozen.start());
    Varlo camera = goodCamera();
    camera.rtspAddr = frozen.url();
    camera.netType = QStringLiteral("1");
    camera.linkType = QStringLiteral("0");
    camera.showPlayErrorFlag = QStringLiteral("1");
    presentCamera(camera);
    ASSERT_TRUE(waitUntil([&] { return player->playSubStatus() == QStringLiteral("3"); }, kWaitLimitMs))
        << "state text: " << stateText().toStdString();
    // Ended by the RTSP access or by the screen's own watch over the pictures,
    // whichever of their 10 s comes first, each saying what failed.
    const QStringList failures{QStringLiteral("视频加载失败，错误信息：No picture received for 10 s"),
                               QStringLiteral("视频加载失败，错误信息：10 秒内没有新画面")};
    EXPECT_TRUE(failures.contains(stateText())) << stateText().toStdString();
    // The pictures held for the start passed their cap and were dropped.
    EXPECT_GE(frozen.keyframeRequests(), 1);
}

// Transports a camera's server refuses or loses: the play finds the other one.
// The second SETUP follows the first within a window: at once after a refusal
// (before any of the access's time-outs could run out), after the UDP silence
// time-out (3 s) when nothing arrives, yet before the reply time-out (10 s).
struct FallbackCase {
    const char *name;
    bool offersTcp;   // else SETUP over TCP is answered 461
    bool udpLost;     // RTP over UDP never arrives
    const char *netType;  // "1": the rules ask for TCP, "2": for UDP
    int afterMs;      // the window of the second SETUP
    int beforeMs;
};

class TransportFallback : public PlayerLiveTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(TransportFallback, PlaysOverTheOtherTransport)
{
    const FallbackCase &c = GetParam();
    ClipRtspServer live;
    ClipRtspServer::Options options;
    options.tcp = c.offersTcp;
    options.udpLost = c.udpLost;
    ClipRtspServer::Live camera;
    camera.keyframeAfterMs = 50;
    ASSERT_TRUE(live.startLive(0, camera, options));
    presentLive(live, c.netType);
    waitForCleanPictures(5);
    const auto setups = live.setups();
    ASSERT_EQ(setups.size(), 2u);
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(setups[1].at - setups[0].at).count();
    EXPECT_GE(gap, c.afterMs);
    EXPECT_LT(gap, c.beforeMs);
    const bool askedTcp = QLatin1String(c.netType) == QLatin1String("1");
    EXPECT_EQ(setups[0].tcp, askedTcp);
    EXPECT_EQ(setups[1].tcp, !askedTcp);
    EXPECT_EQ(player->playStatus(), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Live, TransportFallback,
                         ::testing::Values(FallbackCase{"TcpRefusedWith461", false, false, "1", 0, 3000},
                                           FallbackCase{"UdpNeverArrives", true, true, "2", 2900, 9000}),
                         [](const auto &info) { return std::string(info.param.name); });
