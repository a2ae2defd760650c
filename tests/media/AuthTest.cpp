// Credentials in the address answer the server's Basic or Digest challenge.
#include "PlayerTestSupport.h"

#include "platform/media/VLCLibrary.h"
#include "platform/media/VideoSurface.h"

#include "support/LogLines.h"

using namespace mediatest;

namespace {

struct AuthCase {
    const char *name;
    bool digest;
    QString userInfo;      // "user:password@" put into the address
    bool plays;
    QString errorText;     // when it does not play
};

std::ostream &operator<<(std::ostream &out, const AuthCase &c) { return out << c.name; }

const AuthCase kCases[] = {
    {"BasicAnswered", false, "viewer:s3cret@", true, ""},
    {"DigestAnswered", true, "viewer:s3cret@", true, ""},
    {"BasicWrongPassword", false, "viewer:wrong@", false, "401 Unauthorized"},
    {"DigestWrongPassword", true, "viewer:wrong@", false, "401 Unauthorized"},
    {"NoCredentials", false, "", false, "401 Unauthorized"},
};

class Authentication : public ::testing::TestWithParam<AuthCase> {};

} // namespace

TEST_P(Authentication, PlaysOnlyWithTheRightCredentials)
{
    const AuthCase &c = GetParam();
    QString error;
    const QString clip = standin::rtsp::makeClip({10, false}, standin::rtsp::clipCacheDir(), &error);
    ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
    standin::rtsp::ClipRtspServer server;
    standin::rtsp::ClipRtspServer::Options options;
    options.user = QStringLiteral("viewer");
    options.password = QStringLiteral("s3cret");
    options.digest = c.digest;
    ASSERT_TRUE(server.start(0, clip, options, &error)) << error.toStdString();

    platform::media::VideoSurface view;
    VLCMediaPlayer player(&view);
    StateLog log;
    player.setDelegate(&log);
    player.setTcpMode(1);
    player.setMedia(mediaFor(QStringLiteral("rtsp://") + c.userInfo + QStringLiteral("127.0.0.1:%1/clip").arg(server.port())));
    testsupport::LogLines logLines;
    testsupport::ConsoleCapture console;
    ASSERT_TRUE(player.play());
    if (c.plays) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return view.frameSink()->frameCount() > 0; }));
        EXPECT_FALSE(log.saw(VLCMediaPlayer::PlayerStateError));
    } else {
        ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStateError); }));
        EXPECT_EQ(player.errDescript(), std::optional<QString>(c.errorText));
    }
    player.stop();
    const QString shown = console.finish();
    const QString logged = logLines.text();
    // The library's lines are the client's debug lines: in its log, on the
    // console only with the debug rule.
    EXPECT_TRUE(logged.contains(QStringLiteral("libvlc: "))) << logged.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("libvlc"))) << shown.toStdString();
    if (!c.userInfo.isEmpty()) {
        const QString password = c.userInfo.section(':', 1).chopped(1);
        for (const QString &line : logged.split(QLatin1Char('\n')))
            EXPECT_FALSE(line.contains(password)) << "the password reached the log: " << line.toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("***@127.0.0.1"))) << "the address is logged, masked";
    }
}

TEST(LibraryLog, UserInformationOfEveryAddressIsMasked)
{
    using platform::media::VLCLibrary;
    const struct {
        QString in, out;
    } cases[] = {
        {"rtsp://viewer:s3cret@10.1.2.3:554/live", "rtsp://***@10.1.2.3:554/live"},
        {"open rtsp://u@h/x and http://a:b@c/d", "open rtsp://***@h/x and http://***@c/d"},
        {"rtsp://127.0.0.1:8554/clip", "rtsp://127.0.0.1:8554/clip"},
        {"mail me@example.com", "mail me@example.com"},
        {"location='viewer:s3cret@127.0.0.1:554/clip'", "location='***@127.0.0.1:554/clip'"},
        {"path `viewer:s3cret@h/clip'", "path `***@h/clip'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VLCLibrary::maskCredentials(c.in), c.out);
}

INSTANTIATE_TEST_SUITE_P(Credentials, Authentication, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });
