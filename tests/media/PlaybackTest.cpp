// Real libVLC with our RTSP access against GStreamer's RTSP server.
#include "PlayerTestSupport.h"

#include "platform/media/VLCLibrary.h"
#include "platform/media/VideoSurface.h"
#include "platform/uikit/Screenshot.h"

#include <QDir>
#include <QImage>

#include <cmath>
#include <set>

using namespace mediatest;
using platform::media::VideoSurface;

namespace {

// The setups the server saw after the first `before` ones.
std::vector<standin::rtsp::SetupRecord> setupsSince(const standin::rtsp::ClipRtspServer &server, size_t before)
{
    auto all = server.setups();
    return {all.begin() + std::min(before, all.size()), all.end()};
}

// Plays the address until `frames` pictures were shown; the setups it made.
std::vector<standin::rtsp::SetupRecord> playFrames(standin::rtsp::ClipRtspServer &server, VLCMediaPlayer &player,
                                                   VideoSurface &view, int frames)
{
    const size_t before = server.setups().size();
    player.setMedia(mediaFor(server.url()));
    EXPECT_TRUE(player.play());
    EXPECT_TRUE(testsupport::waitUntil([&] { return view.frameSink()->frameCount() >= frames; }))
        << "pictures shown: " << view.frameSink()->frameCount();
    player.stop();
    return setupsSince(server, before);
}

bool looksLikeTheTestPicture(const QImage &frame)
{
    // testsrc draws coloured bars: many distinct colours, not one flat fill.
    std::set<QRgb> colours;
    for (int y = 0; y < frame.height(); y += 16)
        for (int x = 0; x < frame.width(); x += 16)
            colours.insert(frame.pixel(x, y));
    return colours.size() > 8;
}

class PlaybackOverTransport : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(PlaybackOverTransport, DecodesPicturesOverTheChosenTransport)
{
    const int tcp = GetParam();
    auto &server = sharedClipServer(10, true);
    VideoSurface view;
    view.resize(320, 240);
    VLCMediaPlayer player(&view);
    StateLog log;
    player.setDelegate(&log);
    player.setTcpMode(tcp);

    const auto setups = playFrames(server, player, view, 10);

    // One SETUP per stream (video and sound), each on the transport asked for.
    ASSERT_EQ(setups.size(), 2u);
    for (const auto &setup : setups) {
        EXPECT_EQ(setup.tcp, tcp != 0) << setup.transport.toStdString();
        EXPECT_TRUE(setup.transport.contains(tcp ? QLatin1String("interleaved=") : QLatin1String("client_port=")))
            << setup.transport.toStdString();
    }
    const QImage frame = view.frameSink()->lastFrame();
    EXPECT_EQ(frame.size(), QSize(640, 480));
    EXPECT_TRUE(looksLikeTheTestPicture(frame));
    EXPECT_TRUE(log.saw(VLCMediaPlayer::PlayerStateOpening));
    EXPECT_TRUE(log.saw(VLCMediaPlayer::PlayerStatePlaying));
    EXPECT_FALSE(log.saw(VLCMediaPlayer::PlayerStateError));
    // The screen shows buffering as whole percentages.
    EXPECT_FALSE(log.buffering.empty());
    for (float percent : log.buffering) {
        EXPECT_EQ(percent, std::trunc(percent));
        EXPECT_GE(percent, 0.0f);
        EXPECT_LE(percent, 100.0f);
    }

    view.show();
    testsupport::waitUntil([] { return false; }, 100);
    platform::saveScreenshot(&view, QDir::temp().filePath(tcp ? "kelvora-play-tcp.png" : "kelvora-play-udp.png"));
}

INSTANTIATE_TEST_SUITE_P(Transports, PlaybackOverTransport, ::testing::Values(1, 0),
                         [](const auto &info) { return info.param ? "Tcp" : "Udp"; });

TEST(Playback, TransportChoiceStaysForLaterPlaysOfOtherPlayers)
{
    auto &server = sharedClipServer(10, true);
    {
        VideoSurface view;
        VLCMediaPlayer chooser(&view);
        chooser.setTcpMode(0);
        for (const auto &setup : playFrames(server, chooser, view, 1))
            EXPECT_FALSE(setup.tcp);
    }
    {
        // A new player that sets nothing plays as the last choice left it.
        VideoSurface view;
        VLCMediaPlayer next(&view);
        const auto setups = playFrames(server, next, view, 1);
        ASSERT_FALSE(setups.empty());
        for (const auto &setup : setups)
            EXPECT_FALSE(setup.tcp) << setup.transport.toStdString();
        next.setTcpMode(1);
    }
    VideoSurface view;
    VLCMediaPlayer last(&view);
    const auto setups = playFrames(server, last, view, 1);
    ASSERT_FALSE(setups.empty());
    for (const auto &setup : setups)
        EXPECT_TRUE(setup.tcp) << setup.transport.toStdString();
}

TEST(Playback, WithoutASoundDeviceTheSoundIsLeftOutOnce)
{
    if (platform::media::VLCLibrary::soundOutputUsable())
        GTEST_SKIP() << "this machine can play sound";
    auto &server = sharedClipServer(10, true);
    VideoSurface view;
    VLCMediaPlayer player(&view);
    player.setTcpMode(1);
    player.setMedia(mediaFor(server.url()));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.frameSink()->frameCount() >= 10; }));
    // The clip's sound is there but not played: no output is opened, and so
    // none fails for every block of sound.
    EXPECT_EQ(libvlc_audio_get_track(player.libVLCMediaPlayer()), -1);
    EXPECT_TRUE(platform::media::VLCLibrary::soundOutputUsable() == false);
    player.stop();
}

TEST(Playback, EndOfTheStreamIsReportedAsStopped)
{
    auto &server = sharedClipServer(2, false);
    VideoSurface view;
    VLCMediaPlayer player(&view);
    StateLog log;
    player.setDelegate(&log);
    player.setTcpMode(1);
    const auto media = mediaFor(server.url());
    player.setMedia(media);
    ASSERT_TRUE(player.play());

    ASSERT_TRUE(testsupport::waitUntil([&] { return !log.states.empty() && log.states.back() == VLCMediaPlayer::PlayerStateStopped; }));
    // The whole clip (50 pictures) came before the end: most of it decoded. A
    // slow machine drops late pictures from the screen, not from the decoder.
    libvlc_media_stats_t stats{};
    ASSERT_TRUE(libvlc_media_get_stats(media->libVLCMediaDescriptor(), &stats));
    EXPECT_GT(stats.i_decoded_video, 25);
    EXPECT_GT(view.frameSink()->frameCount(), 0);
    EXPECT_FALSE(log.saw(VLCMediaPlayer::PlayerStateEnded));
    EXPECT_FALSE(log.saw(VLCMediaPlayer::PlayerStateError));
    // A live stream has no position, so no remaining time either.
    EXPECT_TRUE(player.remainingTime().isNull());
    player.stop();
    EXPECT_EQ(player.state(), VLCMediaPlayer::PlayerStateStopped);
}
