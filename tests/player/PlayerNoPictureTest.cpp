// A camera is judged by the pictures it shows: whatever else it sends (no
// media after PLAY, junk that never makes a picture, pictures whose time
// never moves, pictures too large for the screen to take), a play that shows
// no new picture for the interval ends in the failure text that says so, the
// spinner stopped. Against the scripted RTSP server and GStreamer's, through
// real libVLC; the interval is shortened to 2 s, below the RTSP access's own
// 10 s limits, so the screen's judgement is what ends each play.
#include "PlayerFixture.h"

#include "platform/media/FrameSink.h"
#include "player/PictureWatch.h"
#include "rtsp/ScriptedRtspServer.h"
#include "support/LogLines.h"

#include <QCoreApplication>
#include <QLabel>

using namespace playertest;
using standin::rtsp::HostileVideo;
using standin::rtsp::ScriptedRtspServer;
using testsupport::kWaitLimitMs;
using testsupport::waitUntil;

namespace {

constexpr int kIntervalMs = 2000;
const QString kReason = QStringLiteral("2 秒内没有新画面");

struct NoPictureCase {
    const char *name;
    HostileVideo video;   // from the scripted server
    bool tooLarge;        // the clip server's pictures, larger than the frame sink takes
};

std::ostream &operator<<(std::ostream &out, const NoPictureCase &c) { return out << c.name; }

class NoPictureTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        PictureWatch::setNoPictureInterval(kIntervalMs);
    }
    void TearDown() override
    {
        PlayerTest::TearDown();
        PictureWatch::setNoPictureInterval(0);
        platform::media::FrameSink::setPictureByteLimit(0);
    }
    MVLCMovieViewController *presentAt(const QString &url)
    {
        Varlo camera = goodCamera();
        camera.rtspAddr = url;
        camera.netType = QStringLiteral("1");
        camera.linkType = QStringLiteral("0");
        camera.showPlayErrorFlag = QStringLiteral("1");
        return presentCamera(camera);
    }
    bool waitForFailure()
    {
        return waitUntil([&] { return player && player->playSubStatus() == QStringLiteral("3"); }, kWaitLimitMs);
    }
};

class NoPicture : public NoPictureTest, public ::testing::WithParamInterface<NoPictureCase> {};

} // namespace

TEST_P(NoPicture, EndsInTheFailureTextThatSaysNoPictureCame)
{
    const NoPictureCase &c = GetParam();
    testsupport::LogLines log;
    ScriptedRtspServer scripted;
    QString url = clipServer().url();
    if (c.tooLarge) {
        // A 640x480 picture takes 450 KiB.
        platform::media::FrameSink::setPictureByteLimit(200 * 1024);
    } else {
        scripted.setVideo(c.video);
        ASSERT_TRUE(scripted.start());
        url = scripted.url();
    }
    presentAt(url);
    ASSERT_TRUE(waitForFailure()) << "state text: " << stateText().toStdString();
    EXPECT_EQ(stateText(), QStringLiteral("视频加载失败，错误信息：") + kReason);
    EXPECT_EQ(player->errorCode(), std::optional<QString>(kReason));
    EXPECT_EQ(player->playStatus(), QStringLiteral("0"));
    EXPECT_FALSE(spinnerTurning());
    EXPECT_EQ(player->mediaPlayer()->frameSink()->frameCount(), 0);
    if (c.tooLarge) {
        EXPECT_EQ(log.lines().filter(QStringLiteral("A picture of 640x480 takes 0.4 MiB, more than the 0.2 MiB")).size(),
                  1)
            << log.text().toStdString();
    }
    // What the library still reports of the play until its stop has run
    // leaves the text as it is.
    QCoreApplication::processEvents();
    EXPECT_EQ(stateText(), QStringLiteral("视频加载失败，错误信息：") + kReason);
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, NoPicture,
    ::testing::Values(NoPictureCase{"NoMediaAfterPlay", HostileVideo::None, false},
                      NoPictureCase{"JunkThatNeverEndsAPicture", HostileVideo::EndlessAccessUnit, false},
                      NoPictureCase{"KeyframesWhoseTimeNeverMoves", HostileVideo::FrozenKeyframes, false},
                      NoPictureCase{"PicturesLargerThanTheScreenTakes", HostileVideo::None, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Pictures that keep coming keep the play going: twice the interval of them
// and the screen still plays, its label hidden. The interval here is above
// the two seconds libVLC's statistics may take to count a play's first
// pictures, and twice it below the clip's ten seconds.
TEST_F(NoPictureTest, APlayingCameraIsNotFailed)
{
    constexpr int kPlayingIntervalMs = 4000;
    PictureWatch::setNoPictureInterval(kPlayingIntervalMs);
    presentAt(clipServer().url());
    ASSERT_TRUE(waitForFrames(2 * kPlayingIntervalMs / 40, kWaitLimitMs))
        << "state text: " << stateText().toStdString();
    EXPECT_EQ(player->playStatus(), QStringLiteral("1"));
    EXPECT_NE(player->playSubStatus(), QStringLiteral("3"));
    EXPECT_FALSE(player->view()->findChild<QLabel *>(QStringLiteral("stateLable"))->isVisible());
}
