// The live player end to end: play addresses from the stand-in platform
// server, streams from GStreamer's RTSP server through real libVLC, and the
// play reports the server records.
#include "PlayerFixture.h"

#include "core/manager/CoreManager.h"
#include "core/utils/ShareManager.h"
#include "core/utils/UITools.h"
#include "api/SampleData.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/IdleTimer.h"
#include "platform/uikit/Screenshot.h"
#include "support/LogLines.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <set>

using namespace playertest;
using testsupport::waitUntil;

namespace {

// Shown in place of the library's error when the camera's showPlayErrorFlag is "0"; MissingStream
// compares it whole.
const QString kBusy = QStringLiteral("现在访问人数过多，请稍候再试");

// testsrc draws coloured bars: many distinct colours, not one flat fill.
bool showsTheTestPicture(const QImage &image, const QRect &area)
{
    // Samples the area every 8 pixels in both directions. A flat fill gives one colour, while the
    // test bars give more than the threshold of 8.
    std::set<QRgb> colours;
    for (int y = area.top(); y < area.bottom(); y += 8)
        for (int x = area.left(); x < area.right(); x += 8)
            colours.insert(image.pixel(x, y));
    return colours.size() > 8;
}

// A clock the test moves by hand, so the time played is known exactly.
class FixedClock {
public:
    // Replaces UITools' clock with one that returns now. The destructor restores an empty function
    // so later tests are not left on this clock. The lambda captures this, so the object must
    // outlive every play it times.
    FixedClock() { UITools::setClock([this] { return now; }); }
    ~FixedClock() { UITools::setClock({}); }
    // A fixed starting point; only the amounts the test adds to it matter.
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 0));
};

} // namespace

TEST_F(PlayerTest, ACameraPlaysAndItsReportArrivesWhenTheScreenCloses)
{
    FixedClock clock;
    const Varlo camera = goodCamera();
    presentCamera(camera);
    ASSERT_TRUE(waitForFrames(10)) << "frames: " << player->mediaPlayer()->frameSink()->frameCount()
                                   << ", state text: " << stateText().toStdString();
    // Tells whether any state the spy recorded equals the given one. The recorded states are kept,
    // so the checks can run after the fact.
    const auto sawState = [&](int state) {
        return std::any_of(spy.seen.begin(), spy.seen.end(), [&](const auto &s) { return s.state == state; });
    };
    ASSERT_TRUE(waitUntil([&] { return sawState(VLCMediaPlayer::PlayerStatePlaying); }));

    EXPECT_EQ(player->view()->findChild<QLabel *>(QStringLiteral("titleLable"))->text(), *camera.puName);
    EXPECT_EQ(playAddressRequests(), 1);
    // The screen stays lit while the stream plays, buffering events after the
    // start included.
    EXPECT_TRUE(platform::IdleTimer::isDisabled());
    // Buffering events keep arriving after Playing, and the idle timer must remain disabled
    // through them.
    EXPECT_EQ(spy.seen.back().state, VLCMediaPlayer::PlayerStateBuffering);
    // Over Wi-Fi, RTP comes inside the RTSP connection.
    const auto setups = clipServer().setups();
    ASSERT_GE(setups.size(), 2u);
    // The last SETUP is this play's; over Wi-Fi it must ask for RTP interleaved in the RTSP
    // connection.
    EXPECT_TRUE(setups.back().tcp);

    // What a user sees: the clip's picture in the video area.
    const QImage shot = platform::renderWidget(window.get());
    // The rectangle lies inside the video area of the rendered window, where the clip's bars are
    // expected.
    EXPECT_TRUE(showsTheTestPicture(shot, QRect(20, 150, 280, 180)));
    const QString shotPath = QStringLiteral(KELVORA_PLAYER_SHOT_DIR "/player-playing.png");
    EXPECT_TRUE(shot.save(shotPath)) << shotPath.toStdString();

    // The state texts as the facade's states came: connecting, then buffering
    // percentages right-aligned in three places.
    bool sawOpening = false;
    // Each buffering label must equal bufferingText for its percentage and be as long as the 100%
    // text, so that 5% and 50% are padded to three places.
    int buffering = 0;
    for (const auto &s : spy.seen) {
        if (s.state == VLCMediaPlayer::PlayerStateOpening) {
            sawOpening = true;
            EXPECT_EQ(s.label, QStringLiteral("视频连接中..."));
        }
        if (s.state == VLCMediaPlayer::PlayerStateBuffering) {
            ++buffering;
            EXPECT_EQ(s.label, MVLCMovieViewController::bufferingText(s.buffering));
            EXPECT_TRUE(s.label.startsWith(QStringLiteral("视频加载中 ")));
            EXPECT_EQ(s.label.size(), QStringLiteral("视频加载中 100%").size()) << s.label.toStdString();
        }
        EXPECT_NE(s.state, VLCMediaPlayer::PlayerStateError);
    }
    EXPECT_TRUE(sawOpening);
    EXPECT_GT(buffering, 0);

    // Advances the clock 12.7 s before closing. The report is expected to carry 12000, i.e. the
    // time in whole seconds, given in milliseconds.
    clock.now = clock.now.addMSecs(12700);
    tapBack();
    ASSERT_TRUE(waitForDismissal());
    EXPECT_FALSE(platform::IdleTimer::isDisabled());

    const auto reports = reportsAfterClose(1);
    ASSERT_EQ(reports.size(), 1);
    const auto &r = reports[0];
    EXPECT_EQ(r.value("varloId"), *camera.varloId);
    // The report's requestId must be the id CoreManager kept from the play-address request.
    EXPECT_EQ(r.value("requestId"), CoreManager::lastTimeStampId().value_or(QString()));
    EXPECT_EQ(r.value("status"), QStringLiteral("1"));
    EXPECT_EQ(r.value("subStatus"), QStringLiteral("1"));
    EXPECT_EQ(r.value("playTime"), QStringLiteral("12000"));
    EXPECT_EQ(r.value("errorMsg"), QString());
}

// A camera opened writes nothing to the console: libVLC's lines and the
// remaining time at each state change are debug lines of the client's log.
TEST_F(PlayerTest, OpeningACameraWritesItsLibraryAndTimeLinesToTheLogOnly)
{
    // Matches "--:--" or an optionally negative time such as "00:12" or "-1:02:03", i.e. the
    // remaining-time text.
    static const QRegularExpression remainingTime(QStringLiteral("^(--:--|-?(\\d+:)?\\d\\d:\\d\\d)$"));
    testsupport::LogLines log;
    testsupport::ConsoleCapture console;
    presentCamera(goodCamera());
    // The results are asserted only after console.finish(), so the capture is ended even when the
    // play or the close fails.
    const bool played = waitForFrames(3);
    tapBack();
    const bool closed = waitForDismissal();
    const QString shown = console.finish();
    ASSERT_TRUE(played);
    ASSERT_TRUE(closed);

    const QStringList lines = log.lines();
    EXPECT_FALSE(lines.filter(QStringLiteral("libvlc: ")).isEmpty());
    EXPECT_FALSE(lines.filter(remainingTime).isEmpty());
    // The console's lines start with the time of day.
    for (const QString &line : shown.split(QLatin1Char('\n'))) {
        EXPECT_FALSE(line.contains(QStringLiteral("libvlc"))) << line.toStdString();
        // section(' ', 1) drops the leading time of day, so only the logged text is tested against
        // the remaining-time pattern.
        EXPECT_FALSE(remainingTime.match(line.section(QLatin1Char(' '), 1)).hasMatch()) << line.toStdString();
    }
}

struct MissingCase {
    const char *name;
    int camera;  // sample camera whose stream the RTSP server does not have
    bool showsLibraryText;
};

class MissingStream : public PlayerTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingStream, ShowsTheErrorAndReportsItWithTheReplyText)
{
    const MissingCase &c = GetParam();
    const Varlo camera = sampleCamera(c.camera);
    // Precondition: the sample camera's flag has to match the case, otherwise the expected text
    // below would be the wrong one.
    ASSERT_EQ(*camera.showPlayErrorFlag, c.showsLibraryText ? QStringLiteral("1") : QStringLiteral("0"));
    presentCamera(camera);
    ASSERT_TRUE(waitUntil([&] { return player->playSubStatus() == QStringLiteral("3"); })) << stateText().toStdString();

    // The library keeps the server's reply text, which starts with 404 for a stream the server
    // does not have.
    const QString reply = player->mediaPlayer()->errDescript().value_or(QString());
    EXPECT_TRUE(reply.startsWith(QStringLiteral("404"))) << reply.toStdString();
    EXPECT_EQ(stateText(), c.showsLibraryText ? QStringLiteral("视频加载失败，错误信息：") + reply : kBusy);
    // A text longer than a line breaks only after a punctuation mark or at a
    // space, never inside a word such as "信息", in lines of about even length.
    const QLabel *label = player->view()->findChild<QLabel *>(QStringLiteral("stateLable"));
    // Every line except the last must end in one of the two punctuation marks or a space.
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(QStringLiteral("，：").contains(lines[i].back()) || lines[i].back().isSpace())
            << "line " << i << " ends inside a word: " << lines[i].toStdString();
    // Only the library text is long enough to wrap. Each trimmed line must fit the label's
    // contents width in the label's font.
    if (c.showsLibraryText) {
        EXPECT_GE(lines.size(), 2) << "the text is longer than the band";
        const QFontMetrics metrics(label->font());
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), label->contentsRect().width()) << line.toStdString();
    }
    EXPECT_FALSE(spinnerTurning());
    EXPECT_EQ(player->playStatus(), QStringLiteral("0"));
    EXPECT_EQ(player->mediaPlayer()->frameSink()->frameCount(), 0);
    EXPECT_TRUE(platform::saveScreenshot(window.get(), QStringLiteral(KELVORA_PLAYER_SHOT_DIR "/player-404-%1.png")
                                                           .arg(QString::fromLatin1(c.name))));

    tapBack();
    const auto reports = reportsAfterClose(1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].value("varloId"), *camera.varloId);
    // The failed play is reported with status 0, sub-status 3 and the reply text as errorMsg.
    EXPECT_EQ(reports[0].value("status"), QStringLiteral("0"));
    EXPECT_EQ(reports[0].value("subStatus"), QStringLiteral("3"));
    EXPECT_EQ(reports[0].value("errorMsg"), reply);
}

INSTANTIATE_TEST_SUITE_P(Stream404, MissingStream,
                         ::testing::Values(MissingCase{"showPlayErrorFlag1", 2, true},
                                           MissingCase{"showPlayErrorFlag0", 5, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Sample camera 8 is one the platform server refuses: sub-status 2, no address stored on the
// camera, nothing played.
TEST_F(PlayerTest, ARefusedPlayAddressShowsTheServersTextPlaysNothingAndReportsNothing)
{
    // Counted before the play, so the final check proves that no SETUP reached the RTSP server.
    const size_t setupsBefore = setupCount();
    presentCamera(sampleCamera(8));
    ASSERT_TRUE(waitForTask());
    EXPECT_EQ(stateText(), QStringLiteral("该监控点暂时无法观看"));
    EXPECT_EQ(player->playStatus(), QStringLiteral("0"));
    EXPECT_EQ(player->playSubStatus(), QStringLiteral("2"));
    EXPECT_FALSE(player->varlo()->rtspAddr.has_value());
    EXPECT_FALSE(player->playedUrl().isValid());
    EXPECT_FALSE(spinnerTurning());

    tapBack();
    EXPECT_TRUE(reportsAfterClose(0).isEmpty());
    EXPECT_EQ(setupCount(), setupsBefore);
}

// With the platform server stopped, the address request fails, and the screen shows the connection
// text with sub-status 2.
TEST_F(PlayerTest, AnUnreachableServerShowsTheConnectionTextAndNothingPlays)
{
    server.stop();
    presentCamera(goodCamera());
    ASSERT_TRUE(waitForTask());
    EXPECT_EQ(stateText(), QStringLiteral("远程服务器无法连接，请确定您的网络是否正常"));
    EXPECT_EQ(player->playSubStatus(), QStringLiteral("2"));
    EXPECT_FALSE(player->playedUrl().isValid());
}

TEST_F(PlayerTest, AnEventThatOpensDirectlyPlaysTheCameraTheServerNames)
{
    const standin::SampleEvent *single = singleCameraEvent();
    ASSERT_NE(single, nullptr);
    // The event is presented in place of a camera; the camera that plays is the first of the
    // event's camera keys.
    present([&](MVLCMovieViewController &p) { p.setActionInfo(ActionInfo::dic2Object(single->object)); });
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_EQ(player->varlo()->varloId, single->cameraKeys.first());
    EXPECT_EQ(playAddressRequests(), 0) << "the event's camera comes with its address";
    tapBack();
    const auto reports = reportsAfterClose(1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].value("varloId"), single->cameraKeys.first());
}

// A recorded video carries its own RTSP address: the platform server receives no request of any
// kind and no report.
TEST_F(PlayerTest, ARecordedVideoPlaysItsOwnAddressWithoutRequestOrReport)
{
    VideoInfo video;
    video.rtsp = clipServer().url();
    present([&](MVLCMovieViewController &p) { p.setVideoInfo(video); });
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_EQ(player->playedUrl(), QUrl(clipServer().url()));
    tapBack();
    EXPECT_TRUE(reportsAfterClose(0).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

// A camera that already has rtspAddr skips the play-address request.
TEST_F(PlayerTest, ACameraWithAnAddressPlaysWithoutAskingTheServer)
{
    Varlo camera = goodCamera();
    camera.rtspAddr = clipServer().url();
    presentCamera(camera);
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_EQ(playAddressRequests(), 0);
}

TEST_F(PlayerTest, ClosingBeforeTheStreamOpensReportsNoTimeAndPlaysNothingLater)
{
    Varlo camera = goodCamera();
    camera.rtspAddr = clipServer().url();
    const size_t setupsBefore = setupCount();
    presentCamera(camera);
    // Closes at once, before the task or the stream can finish. The report then carries playTime 0
    // and status 1.
    player->dismiss(nullptr);
    ASSERT_TRUE(waitForTask());
    const auto reports = reportsAfterClose(1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].value("playTime"), QStringLiteral("0"));
    EXPECT_EQ(reports[0].value("status"), QStringLiteral("1"));
    // The condition never holds, so this runs the full 300 ms and gives a late task time to start
    // a stream before the SETUP count is compared.
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_EQ(setupCount(), setupsBefore) << "a task that returns after the close starts nothing";
}
