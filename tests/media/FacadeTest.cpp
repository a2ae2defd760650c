// What the facade reports while its calls wait on the control thread: the
// media last set, the transport in force at a play, a play the library
// refuses, and a slot that deletes the player.
#include "PlayerTestSupport.h"

#include "platform/foundation/Dispatch.h"
#include "platform/media/ControlQueue.h"
#include "platform/media/VideoSurface.h"
#include "support/LogLines.h"

#include <cstring>
#include <new>

using namespace mediatest;

namespace {

// The library's media-changed events counted on the main thread. Attached
// after the facade's own handler, so each count is queued after the facade's
// call for the same event.
class LibraryMediaEvents {
public:
    explicit LibraryMediaEvents(libvlc_media_player_t *player)
        : events_(libvlc_media_player_event_manager(player))
    {
        libvlc_event_attach(events_, libvlc_MediaPlayerMediaChanged, &LibraryMediaEvents::seen, counted_.get());
    }
    ~LibraryMediaEvents() { libvlc_event_detach(events_, libvlc_MediaPlayerMediaChanged, &LibraryMediaEvents::seen, counted_.get()); }
    int delivered() const { return *counted_; }

private:
    static void seen(const libvlc_event_t *, void *opaque)
    {
        auto counted = static_cast<int *>(opaque);
        platform::dispatchToMain([counted] { ++*counted; });
    }
    libvlc_event_manager_t *events_;
    // Only the test's own media changes are counted, and it waits for all of them.
    std::unique_ptr<int> counted_ = std::make_unique<int>(0);
};

libvlc_media_t *libraryMedia(VLCMediaPlayer &player)
{
    libvlc_media_t *media = libvlc_media_player_get_media(player.libVLCMediaPlayer());
    if (media)
        libvlc_media_release(media);  // only compared, never used
    return media;
}

libvlc_media_t *descriptor(const std::shared_ptr<VLCMedia> &media)
{
    return media ? media->libVLCMediaDescriptor() : nullptr;
}

} // namespace

TEST(FacadeMedia, AfterQuickChangesEveryReportNamesTheMediaLastSet)
{
    VLCMediaPlayer player;
    auto events = std::make_unique<LibraryMediaEvents>(player.libVLCMediaPlayer());
    const auto a = mediaFor(QStringLiteral("rtsp://127.0.0.1:1/a"));
    const auto b = mediaFor(QStringLiteral("rtsp://127.0.0.1:1/b"));
    std::vector<libvlc_media_t *> reported;
    QObject::connect(&player, &VLCMediaPlayer::mediaChanged, [&] { reported.push_back(descriptor(player.media())); });

    player.setMedia(a);
    player.setMedia(b);
    ASSERT_TRUE(testsupport::waitUntil([&] { return events->delivered() == 2; }));
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported[0], descriptor(a));
    for (size_t i = 1; i < reported.size(); ++i)
        EXPECT_EQ(reported[i], descriptor(b)) << "report " << i << " names an earlier media";
    EXPECT_EQ(player.media(), b);

    // Asked for again, the first media is set again, in the library too.
    player.setMedia(a);
    EXPECT_EQ(player.media(), a);
    ASSERT_TRUE(testsupport::waitUntil([&] { return events->delivered() == 3; }));
    EXPECT_EQ(libraryMedia(player), descriptor(a));
    EXPECT_EQ(player.media(), a);
}

// The transport is library-wide, but a play keeps the one in force when it
// was asked for, however long it waits in its queue.
TEST(FacadePlay, APlayKeepsTheTransportInForceWhenItWasAskedFor)
{
    auto &server = sharedClipServer(10, false);
    const struct {
        int before;
        int after;
        const char *expected;
    } cases[] = {
        {1, 0, "over TCP"},
        {0, 1, "over UDP"},
    };
    for (const auto &c : cases) {
        testsupport::LogLines log;
        platform::media::VideoSurface view;
        VLCMediaPlayer player(&view);
        player.setTcpMode(c.before);
        player.setMedia(mediaFor(server.url()));
        ASSERT_TRUE(player.play());
        player.setTcpMode(c.after);
        const auto transport = [&] { return log.lines().filter(QStringLiteral("stream(s) over ")); };
        ASSERT_TRUE(testsupport::waitUntil([&] { return !transport().isEmpty(); })) << c.expected;
        EXPECT_TRUE(transport().first().endsWith(QLatin1String(c.expected))) << transport().first().toStdString();
        player.stop();
    }
    VLCMediaPlayer().setTcpMode(1);  // the library's default again
}

TEST(FacadePlay, APlayTheLibraryRefusesComesBackAsAnErrorState)
{
    VLCMediaPlayer player;
    StateLog log;
    player.setDelegate(&log);
    testsupport::LogLines lines;
    const auto media = mediaFor(QStringLiteral("rtsp://127.0.0.1:%1/a").arg(closedPort()));
    player.setMedia(media);
    ASSERT_TRUE(testsupport::waitUntil([&] { return libraryMedia(player) == descriptor(media); }));
    // The library's player loses its media behind the facade: its play fails at once.
    libvlc_media_player_set_media(player.libVLCMediaPlayer(), nullptr);

    EXPECT_TRUE(player.play()) << "queued";
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStateError); }))
        << lines.text().toStdString();
    EXPECT_EQ(player.state(), VLCMediaPlayer::PlayerStateError);
    EXPECT_EQ(player.errDescript(), std::optional<QString>(QStringLiteral("The library's player did not start")));
    ASSERT_EQ(log.errors.size(), 1u);
    player.stop();
}

// A slot on the player's signals may delete it; nothing of the player is read
// afterwards. The player lives in memory the test overwrites once it has
// gone, so a read of it fails at once.
TEST(FacadeSignals, ASlotMayDeleteThePlayer)
{
    auto &server = sharedClipServer(10, false);
    const struct {
        const char *name;
        void (VLCMediaPlayer::*signal)();
        bool camera;  // a playing camera, for the time; else a closed port
    } cases[] = {
        {"stateChanged", &VLCMediaPlayer::stateChanged, false},
        {"timeChanged", &VLCMediaPlayer::timeChanged, true},
        {"remainingTimeChanged", &VLCMediaPlayer::remainingTimeChanged, true},
    };
    for (const auto &c : cases) {
        alignas(VLCMediaPlayer) static unsigned char storage[sizeof(VLCMediaPlayer)];
        platform::media::VideoSurface view;
        auto *player = new (storage) VLCMediaPlayer(&view);
        StateLog delegate;
        player->setDelegate(&delegate);
        bool deleted = false;
        QObject::connect(player, c.signal, [&] {
            if (deleted)
                return;
            deleted = true;
            player->~VLCMediaPlayer();
            std::memset(storage, 0xA5, sizeof storage);
        });
        player->setMedia(mediaFor(c.camera ? server.url() : QStringLiteral("rtsp://127.0.0.1:%1/a").arg(closedPort())));
        ASSERT_TRUE(player->play());
        ASSERT_TRUE(testsupport::waitUntil([&] { return deleted; })) << c.name;
        const size_t told = delegate.states.size() + size_t(delegate.timeChanges);
        pump(100);
        EXPECT_EQ(delegate.states.size() + size_t(delegate.timeChanges), told) << c.name << ": told after it went";
    }
    platform::media::ControlQueue::waitForAll();
}

// FFmpeg writes to the console itself, past the library's log: a played
// camera leaves nothing of it there, while the library's own lines reach the
// client's log.
TEST(FacadeLog, APlayedCameraLeavesNothingOfFFmpegOnTheConsole)
{
    auto &server = sharedClipServer(10, false);
    testsupport::LogLines log;
    testsupport::ConsoleCapture console;
    {
        platform::media::VideoSurface view;
        VLCMediaPlayer player(&view);
        player.setMedia(mediaFor(server.url()));
        EXPECT_TRUE(player.play());
        EXPECT_TRUE(testsupport::waitUntil([&] { return view.frameSink()->frameCount() >= 3; }));
        player.stop();
    }
    platform::media::ControlQueue::waitForAll();
    const QString shown = console.finish();
    EXPECT_FALSE(shown.contains(QStringLiteral("Reinit context"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("[h264 @"))) << shown.toStdString();
    // The library's own lines (a line repeated within a second may be left out).
    EXPECT_FALSE(log.lines().filter(QStringLiteral("libvlc: ")).isEmpty());
}
