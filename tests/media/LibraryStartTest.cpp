// How the shared library starts from the application's property list. The
// library starts once per process, so each executable built from this file
// checks one start (KELVORA_LIBRARY_START_CASE).
#include "PlayerTestSupport.h"

#include "platform/media/VLCLibrary.h"

#include <QFile>
#include <QTemporaryDir>

using platform::media::VLCLibrary;

namespace {

// Points the resource folder at a property list with these start options.
class ResourcesWithOptions {
public:
    explicit ResourcesWithOptions(const QStringList &options)
    {
        QFile plist(dir_.filePath(QStringLiteral("Info.plist")));
        plist.open(QIODevice::WriteOnly);
        QByteArray items;
        for (const QString &option : options)
            items += "<string>" + option.toUtf8() + "</string>";
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>VLCParams</key><array>" + items + "</array></dict></plist>\n");
        plist.close();
        qputenv("KELVORA_RESOURCES", dir_.path().toLocal8Bit());
    }

private:
    QTemporaryDir dir_;
};

} // namespace

#if KELVORA_LIBRARY_START_CASE == 1

TEST(LibraryStart, AnOptionLibVLCRefusesIsAnErrorThePlayerReports)
{
    ResourcesWithOptions resources({QStringLiteral("--no-color"), QStringLiteral("--no-such-option-here")});
    VLCMediaPlayer player;
    mediatest::StateLog log;
    player.setDelegate(&log);
    EXPECT_EQ(player.libVLCMediaPlayer(), nullptr);
    EXPECT_EQ(VLCLibrary::startError(), QStringLiteral("libvlc failed to initialize"));
    EXPECT_EQ(VLCMedia::mediaWithURL(QUrl(QStringLiteral("rtsp://127.0.0.1:1/a"))), nullptr);

    EXPECT_FALSE(player.play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.saw(VLCMediaPlayer::PlayerStateError); }));
    EXPECT_EQ(player.errDescript(), std::optional<QString>(QStringLiteral("libvlc failed to initialize")));
    player.stop();
}

#else

TEST(LibraryStart, TheLoopFilterOptionOfOlderLibrariesStillStarts)
{
    ResourcesWithOptions resources({QStringLiteral("--no-color"), QStringLiteral("--ffmpeg-skiploopfilter=all")});
    VLCMediaPlayer player;
    EXPECT_NE(player.libVLCMediaPlayer(), nullptr);
    EXPECT_TRUE(VLCLibrary::startError().isEmpty());
}

#endif
