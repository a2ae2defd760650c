// Credentials in the address answer the server's Basic or Digest challenge.
#include "PlayerTestSupport.h"

#include "platform/media/VideoSurface.h"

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
    ASSERT_TRUE(player.play());
    if (c.plays) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return view.frameSink()->frameCount() > 0; }, 5000));
        EXPECT_FALSE(log.saw(VLCMediaPlayer::PlayerStateError));
    } else {
        ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStateError); }, 5000));
        EXPECT_EQ(player.errDescript(), std::optional<QString>(c.errorText));
    }
    player.stop();
}

INSTANTIATE_TEST_SUITE_P(Credentials, Authentication, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });
