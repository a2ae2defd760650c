// The session is kept alive while it plays and torn down when the play stops;
// every payload the cameras commonly send is depacketized and decoded.
#include "PlayerTestSupport.h"

#include "platform/media/VideoSurface.h"
#include "rtsp/ScriptedRtspServer.h"

#include <algorithm>
#include <atomic>

using namespace mediatest;
using standin::rtsp::ClipRtspServer;
using standin::rtsp::ScriptedRtspServer;

namespace {

bool received(const ScriptedRtspServer &server, const QString &method)
{
    const auto requests = server.requests();
    return std::find(requests.begin(), requests.end(), method) != requests.end();
}

struct PayloadCase {
    const char *name;
    ClipRtspServer::Payload payload;
};

std::ostream &operator<<(std::ostream &out, const PayloadCase &c) { return out << c.name; }

class Payloads : public ::testing::TestWithParam<PayloadCase> {};

std::atomic<int> audioBuffers{0};

void countAudio(void *, const void *, unsigned, int64_t) { ++audioBuffers; }

} // namespace

TEST(RtspSession, KeepsTheSessionAliveAndTearsItDown)
{
    ScriptedRtspServer server;
    server.setSessionTimeout(2);  // a keep-alive every second
    ASSERT_TRUE(server.start());
    VLCMediaPlayer player;
    player.setTcpMode(1);
    player.setMedia(mediaFor(server.url(), {QStringLiteral(":rtsp-reply-timeout=5000")}));
    ASSERT_TRUE(player.play());
    // The server offers GET_PARAMETER, so that is the keep-alive. A client
    // that missed the 2 s time-out would keep the default 60 s session alive
    // every 30 s.
    EXPECT_TRUE(testsupport::waitUntil([&] { return received(server, QStringLiteral("GET_PARAMETER")); }, 15000));
    EXPECT_FALSE(received(server, QStringLiteral("TEARDOWN")));
    player.stop();
    EXPECT_TRUE(testsupport::waitUntil([&] { return received(server, QStringLiteral("TEARDOWN")); }));
}

TEST_P(Payloads, PicturesAndSoundAreDecoded)
{
    QString error;
    const QString clip = standin::rtsp::makeClip({10, true}, standin::rtsp::clipCacheDir(), &error);
    ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
    ClipRtspServer server;
    ClipRtspServer::Options options;
    options.payload = GetParam().payload;
    ASSERT_TRUE(server.start(0, clip, options, &error)) << error.toStdString();

    platform::media::VideoSurface view;
    VLCMediaPlayer player(&view);
    // The sound is counted where libVLC hands it to the output.
    audioBuffers = 0;
    libvlc_audio_set_callbacks(player.libVLCMediaPlayer(), countAudio, nullptr, nullptr, nullptr, nullptr, nullptr);
    libvlc_audio_set_format(player.libVLCMediaPlayer(), "S16N", 8000, 1);
    player.setTcpMode(1);
    player.setMedia(mediaFor(server.url()));
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(testsupport::waitUntil([&] { return view.frameSink()->frameCount() >= 5 && audioBuffers > 0; }))
        << "pictures " << view.frameSink()->frameCount() << ", sound buffers " << audioBuffers;
    player.stop();
}

INSTANTIATE_TEST_SUITE_P(Camera, Payloads,
                         ::testing::Values(PayloadCase{"H264Aac", ClipRtspServer::Payload::H264Aac},
                                           PayloadCase{"H264Pcmu", ClipRtspServer::Payload::H264Pcmu},
                                           PayloadCase{"H264Pcma", ClipRtspServer::Payload::H264Pcma},
                                           PayloadCase{"Mp2t", ClipRtspServer::Payload::Mp2t}),
                         [](const auto &info) { return std::string(info.param.name); });
