// The facade's own behaviour and the object layer under it.
#include "PlayerTestSupport.h"

#include "platform/foundation/Log.h"
#include "platform/media/VLCLibrary.h"
#include "rtsp/ScriptedRtspServer.h"

#include <QFile>
#include <QTemporaryDir>

using namespace mediatest;
using platform::media::VLCLibrary;

// A fresh player already holds a libVLC player but has no media: it is stopped, with no error
// text, zero buffering and position, and null times. Every track, subtitle, chapter and title
// index reads 2147483647, the largest int. audio() returns the same non-null object on each call.
TEST(VLCMediaPlayerTest, StartsStoppedWithNothingToShow)
{
    VLCMediaPlayer player;
    ASSERT_NE(player.libVLCMediaPlayer(), nullptr);
    EXPECT_EQ(player.state(), VLCMediaPlayer::PlayerStateStopped);
    EXPECT_FALSE(player.errDescript().has_value());
    EXPECT_EQ(player.bufferring(), 0.0f);
    EXPECT_EQ(player.position(), 0.0f);
    EXPECT_TRUE(player.time().isNull());
    EXPECT_TRUE(player.remainingTime().isNull());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.media(), nullptr);
    // Nothing to choose from yet.
    EXPECT_EQ(player.currentAudioTrackIndex(), 2147483647);
    EXPECT_EQ(player.currentVideoSubTitleIndex(), 2147483647);
    EXPECT_EQ(player.currentChapterIndex(), 2147483647);
    EXPECT_EQ(player.currentTitleIndex(), 2147483647);
    EXPECT_TRUE(player.audioTrackNames().isEmpty());
    ASSERT_NE(player.audio(), nullptr);
    EXPECT_EQ(player.audio(), player.audio());
}

// mediaChanged counts only real changes. The second set passes the same wrapper, and the third a
// new wrapper around the same libVLC descriptor; neither one signals, and media() keeps the first
// wrapper. Port 1 is never contacted because nothing plays.
TEST(VLCMediaPlayerTest, SettingTheCurrentMediaAgainChangesNothing)
{
    VLCMediaPlayer player;
    int changes = 0;
    QObject::connect(&player, &VLCMediaPlayer::mediaChanged, [&] { ++changes; });
    auto media = mediaFor(QStringLiteral("rtsp://127.0.0.1:1/a"));
    player.setMedia(media);
    player.setMedia(media);
    // The same library media through another wrapper is the same media too.
    player.setMedia(VLCMedia::mediaWithDescriptor(media->libVLCMediaDescriptor()));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(player.media(), media);
    player.setMedia(mediaFor(QStringLiteral("rtsp://127.0.0.1:1/b")));
    EXPECT_EQ(changes, 2);
}

TEST(VLCMediaPlayerTest, ReleasingAPlayingPlayerStopsItFirst)
{
    standin::rtsp::ScriptedRtspServer server;  // answers everything, then sends nothing
    ASSERT_TRUE(server.start());
    QStringList lines;
    platform::Log::setWatcher([&](const QString &line) { lines << line; });
    auto player = std::make_unique<VLCMediaPlayer>();
    StateLog log;
    player->setDelegate(&log);
    player->setMedia(mediaFor(server.url()));
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStatePlaying); }));

    QElapsedTimer timer;
    timer.start();
    // Destroying the still-playing player must stop it by itself and log the warning checked
    // below. The watcher stays set until after the reset so that this line is caught.
    player.reset();
    platform::Log::setWatcher({});
    // Half the ten seconds a release waiting on the silent server would take.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(lines.contains(QStringLiteral("You released the media player before ensuring that it is stopped")));
    // Nothing queued for the gone player reaches its delegate.
    const size_t seen = log.states.size();
    // Running the event loop delivers anything already queued for the destroyed player, and the
    // count must not change.
    pump(100);
    EXPECT_EQ(log.states.size(), seen);
}

TEST(VLCTimeTest, TextForms)
{
    const struct {
        std::optional<qint64> ms;
        const char *text;
    } cases[] = {
        {std::nullopt, "--:--"}, {0, "00:00"}, {59999, "00:59"}, {61000, "01:01"},
        {3600000, "1:00:00"}, {3723000, "1:02:03"}, {-61000, "-01:01"},
    };
    // A null time prints as --:--. Under an hour the form is mm:ss with the seconds truncated
    // (59999 ms gives 00:59), an hour or more gives h:mm:ss (3723000 ms gives 1:02:03), and a
    // negative time gets a leading minus.
    for (const auto &c : cases) {
        const VLCTime time = c.ms ? VLCTime(*c.ms) : VLCTime::nullTime();
        EXPECT_EQ(time.stringValue(), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(VLCLibraryTest, StartsWithTheDefaultsWhenThePropertyListHasNoOptions)
{
    // The loop-filter option under its libVLC 3 name: the old one stops the library.
    const QStringList expected{"--play-and-pause", "--no-color", "--no-video-title-show", "--verbose=2",
                               "--avcodec-skiploopfilter=4"};
    // When the property list has no options, the library starts with exactly the defaults, and
    // starting with them reports no error.
    EXPECT_EQ(VLCLibrary::defaultOptions(), expected);
    EXPECT_EQ(VLCLibrary::startOptions(), expected);
    EXPECT_NE(VLCLibrary::sharedInstance(), nullptr);
    EXPECT_TRUE(VLCLibrary::startError().isEmpty());
}

TEST(VLCLibraryTest, TakesVLCParamsFromThePropertyList)
{
    QTemporaryDir resources;
    QFile plist(resources.filePath(QStringLiteral("Info.plist")));
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>VLCParams</key><array><string>--no-color</string><string>--verbose=0</string></array>"
                "</dict></plist>\n");
    plist.close();
    const QByteArray previous = qgetenv("KELVORA_RESOURCES");
    // Pointing KELVORA_RESOURCES at the temporary folder makes startOptions read its Info.plist.
    // The VLCParams array replaces the defaults entirely, and the variable is set back at once so
    // later tests see the previous folder.
    qputenv("KELVORA_RESOURCES", resources.path().toLocal8Bit());
    const QStringList options = VLCLibrary::startOptions();
    qputenv("KELVORA_RESOURCES", previous);
    EXPECT_EQ(options, (QStringList{"--no-color", "--verbose=0"}));
}
