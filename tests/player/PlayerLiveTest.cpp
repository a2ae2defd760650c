// The live player against a live camera (GStreamer's RTSP server with a live
// source, joined between two keyframes) with the shipped playout delay: what
// the viewer sees, how it gets there over refused or lost transports, and the
// play report as always.
#include "PlayerFixture.h"

#include "platform/uikit/Screenshot.h"
#include "platform/uikit/UIActivityIndicatorView.h"

#include <QImage>
#include <QLabel>

#include <chrono>

using namespace playertest;
using standin::rtsp::ClipRtspServer;
using testsupport::waitUntil;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Decoder concealment before a keyframe: a flat mid-grey over most of the picture.
bool looksGrey(const QImage &frame)
{
    int grey = 0, all = 0;
    for (int y = 0; y < frame.height(); y += 8)
        for (int x = 0; x < frame.width(); x += 8, ++all) {
            const QColor c = frame.pixelColor(x, y);
            grey += std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12 && c.green() > 90
                    && c.green() < 170;
        }
    return all > 0 && grey * 2 > all;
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

TEST_F(PlayerLiveTest, AServerThatRefusesTcpWith461PlaysOverUdp)
{
    ClipRtspServer live;
    ClipRtspServer::Options options;
    options.tcp = false;
    ClipRtspServer::Live camera;
    camera.keyframeAfterMs = 50;
    ASSERT_TRUE(live.startLive(0, camera, options));
    presentLive(live, "1");  // a camera whose rule asks for TCP
    waitForCleanPictures(5, 6000);
    const auto setups = live.setups();
    ASSERT_EQ(setups.size(), 2u);
    EXPECT_TRUE(setups[0].tcp);
    EXPECT_FALSE(setups[1].tcp);
}

TEST_F(PlayerLiveTest, UdpThatNeverArrivesFallsBackToTcp)
{
    ClipRtspServer live;
    ClipRtspServer::Options options;
    options.udpLost = true;
    ClipRtspServer::Live camera;
    camera.keyframeAfterMs = 50;
    ASSERT_TRUE(live.startLive(0, camera, options));
    presentLive(live, "2");  // a camera whose rule asks for UDP
    waitForCleanPictures(5, 8000);
    EXPECT_LT(msSince(started), 3000 + 1500) << "a few seconds of silence, then TCP";
    const auto setups = live.setups();
    ASSERT_EQ(setups.size(), 2u);
    EXPECT_FALSE(setups[0].tcp);
    EXPECT_TRUE(setups[1].tcp);
    EXPECT_EQ(player->playStatus(), QStringLiteral("1"));
}
