// The live player against a live camera (GStreamer's RTSP server with a live
// source, joined between two keyframes) with the shipped playout delay: what
// the viewer sees, how it gets there over refused or lost transports, and the
// play report as always.
#include "PlayerFixture.h"

#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "rtsp/PictureChecks.h"

#include <QImage>
#include <QLabel>

#include <chrono>

using namespace playertest;
using standin::rtsp::ClipRtspServer;
using standin::rtsp::looksGrey;
using testsupport::waitUntil;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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
        started = Clock::now();
        return presentCamera(camera);
    }
    QWidget *spinner() const
    {
        return player->view()->findChild<platform::UIActivityIndicatorView *>(QStringLiteral("activityView"));
    }
    QLabel *label() const { return player->view()->findChild<QLabel *>(QStringLiteral("stateLable")); }
    // Waits for pictures, checking each new one on the way.
    void waitForCleanPictures(int frames, int timeoutMs)
    {
        int checked = 0;
        ASSERT_TRUE(waitUntil([&] {
            const int count = player->mediaPlayer()->frameSink()->frameCount();
            if (count > checked) {
                checked = count;
                EXPECT_FALSE(looksGrey(player->mediaPlayer()->frameSink()->lastFrame())) << "picture " << count;
            }
            return count >= frames;
        }, timeoutMs)) << "pictures: " << player->mediaPlayer()->frameSink()->frameCount()
                       << ", state text: " << stateText().toStdString();
    }

    Clock::time_point started;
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
    ASSERT_TRUE(waitUntil([&] { return !stateText().isEmpty(); }, 5000));
    EXPECT_TRUE(spinner()->isVisible());
    EXPECT_TRUE(label()->isVisible());
    waitForCleanPictures(1, 5000);
    const double first = msSince(started);
    EXPECT_GT(first, 900) << "nothing is shown before the keyframe";
    // Then the video moves at the camera's pace (25 pictures a second).
    waitForCleanPictures(13, 2000);
    EXPECT_LT(msSince(started) - first, 12 * 40 + 350);
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(spinner()->isVisible());
    EXPECT_FALSE(label()->isVisible());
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
    waitForCleanPictures(1, 5000);
    // The camera goes away: the error text comes over the last picture.
    live.stop();
    ASSERT_TRUE(waitUntil([&] { return player->playSubStatus() == QStringLiteral("3"); }, 12000));
    waitUntil([] { return false; }, 100);
    ASSERT_TRUE(label()->isVisible());
    const QImage shot = platform::renderWidget(window.get());
    EXPECT_TRUE(shot.save(QStringLiteral(KELVORA_PLAYER_SHOT_DIR "/player-text-over-white.png")));
    // White around the text, a dark band under it.
    const QRect band = label()->geometry().translated(label()->parentWidget()->mapTo(window.get(), QPoint()));
    EXPECT_GT(meanGrey(shot, band.adjusted(0, -30, 0, -band.height() - 10)), 200);
    EXPECT_LT(meanGrey(shot, band), 140);
}

// Transports a camera's server refuses or loses: the play finds the other one.
struct FallbackCase {
    const char *name;
    bool offersTcp;   // else SETUP over TCP is answered 461
    bool udpLost;     // RTP over UDP never arrives
    const char *netType;  // "1": the rules ask for TCP, "2": for UDP
    int withinMs;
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
    waitForCleanPictures(5, 8000);
    EXPECT_LT(msSince(started), c.withinMs);
    const auto setups = live.setups();
    ASSERT_EQ(setups.size(), 2u);
    const bool askedTcp = QLatin1String(c.netType) == QLatin1String("1");
    EXPECT_EQ(setups[0].tcp, askedTcp);
    EXPECT_EQ(setups[1].tcp, !askedTcp);
    EXPECT_EQ(player->playStatus(), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Live, TransportFallback,
                         ::testing::Values(FallbackCase{"TcpRefusedWith461", false, false, "1", 1500},
                                           // a few seconds of silence, then TCP
                                           FallbackCase{"UdpNeverArrives", true, true, "2", 3000 + 1500}),
                         [](const auto &info) { return std::string(info.param.name); });
