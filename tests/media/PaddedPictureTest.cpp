// Pictures whose coded size differs from their visible size (1920x1080 coded
// as 1920x1088, 854x480 coded as 864x480), through real libVLC and our RTSP
// access against GStreamer's RTSP server: the player shows the whole visible
// picture and nothing of the decoder's padding, and libVLC converts nothing on
// the way.
#include "PlayerTestSupport.h"

#include "platform/media/VideoSurface.h"
#include "platform/uikit/Screenshot.h"
#include "support/LogLines.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace mediatest;
using platform::media::VideoSurface;

namespace {

struct Case {
    const char *name;
    int width, height;
    bool fullRange = false;  // luma 0-255 (as some cameras send) instead of 16-235
};

// A still picture with a band of its own colour along three edges: lime along
// the top, red along the bottom, magenta down the right, blue elsewhere, and a
// dark grey patch on the left (where studio and full range differ most). The
// encoder extends the bottom and right edges into the padding, so a player
// that scaled the padding into the picture would show the bands wider.
constexpr int kBand = 16;
constexpr int kGrey = 0x30;

QString makeBandedClip(const QString &folder, const Case &c, QString *error)
{
    const QString path = QDir(folder).filePath(QStringLiteral("banded-%1.mp4").arg(QLatin1String(c.name)));
    const QString picture = QStringLiteral("color=c=blue:s=%1x%2:r=25:d=3,"
                                           "drawbox=x=0:y=0:w=iw:h=%3:color=lime:t=fill,"
                                           "drawbox=x=0:y=ih-%3:w=iw:h=%3:color=red:t=fill,"
                                           "drawbox=x=iw-%3:y=0:w=%3:h=ih:color=magenta:t=fill,"
                                           "drawbox=x=iw/8:y=ih/3:w=iw/8:h=ih/3:color=0x%4%4%4:t=fill")
                                .arg(c.width)
                                .arg(c.height)
                                .arg(kBand)
                                .arg(kGrey, 2, 16, QLatin1Char('0'));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), picture,
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-profile:v"),
                  QStringLiteral("baseline"), QStringLiteral("-pix_fmt"),
                  c.fullRange ? QStringLiteral("yuvj420p") : QStringLiteral("yuv420p"),
                  QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                  path});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        *error = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        return {};
    }
    return path;
}

enum class Colour { Blue, Lime, Red, Magenta, Other };

Colour colourOf(QRgb c)
{
    const bool r = qRed(c) > 170, g = qGreen(c) > 170, b = qBlue(c) > 170;
    const bool noR = qRed(c) < 70, noG = qGreen(c) < 70, noB = qBlue(c) < 70;
    if (noR && noG && b)
        return Colour::Blue;
    if (noR && g && noB)
        return Colour::Lime;
    if (r && noG && noB)
        return Colour::Red;
    if (r && noG && b)
        return Colour::Magenta;
    return Colour::Other;
}

const char *nameOf(Colour c)
{
    switch (c) {
    case Colour::Blue: return "blue";
    case Colour::Lime: return "lime";
    case Colour::Red: return "red";
    case Colour::Magenta: return "magenta";
    default: return "other";
    }
}

class PaddedPicture : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(PaddedPicture, ShowsTheWholeVisiblePictureWithoutPadding)
{
    const Case c = GetParam();
    QTemporaryDir folder;
    QString error;
    const QString clip = makeBandedClip(folder.path(), c, &error);
    ASSERT_FALSE(clip.isEmpty()) << error.toStdString();
    standin::rtsp::ClipRtspServer server;
    ASSERT_TRUE(server.start(0, clip, &error)) << error.toStdString();

    // The view at phone size, as the player screen shows a camera.
    VideoSurface view;
    view.resize(390, 300);
    VLCMediaPlayer player(&view);
    player.setTcpMode(1);
    testsupport::LogLines log;
    player.setMedia(mediaFor(server.url()));
    ASSERT_TRUE(player.play());
    // A still picture: the sink counts it once.
    const bool shown = testsupport::waitUntil([&] { return view.frameSink()->frameCount() >= 1; }, 10000);
    const QImage frame = view.frameSink()->lastFrame();
    const QImage fitted = view.frameSink()->lastFrameFitted(view.size());
    player.stop();
    const QString library = log.text();
    ASSERT_TRUE(shown);

    // Every row and column of the picture, and nothing more.
    ASSERT_EQ(frame.size(), QSize(c.width, c.height));
    EXPECT_EQ(fitted.size(), QSize(c.width, c.height).scaled(view.size(), Qt::KeepAspectRatio));
    const int midX = c.width / 2, midY = c.height / 2;
    const struct {
        int x, y;
        Colour expected;
    } probes[] = {
        {midX, 0, Colour::Lime},
        {midX, kBand - 4, Colour::Lime},
        {midX, kBand + 4, Colour::Blue},
        {midX, midY, Colour::Blue},
        {midX, c.height - kBand - 4, Colour::Blue},
        {midX, c.height - kBand + 4, Colour::Red},
        {midX, c.height - 1, Colour::Red},
        {c.width - kBand - 4, midY, Colour::Blue},
        {c.width - kBand + 4, midY, Colour::Magenta},
        {c.width - 1, midY, Colour::Magenta},
    };
    for (const auto &p : probes)
        EXPECT_EQ(colourOf(frame.pixel(p.x, p.y)), p.expected)
            << "at " << p.x << "," << p.y << " " << nameOf(colourOf(frame.pixel(p.x, p.y))) << " 0x" << std::hex
            << frame.pixel(p.x, p.y);
    // The dark patch as dark as made: the sink read the stream's range right.
    const QRgb grey = frame.pixel(c.width * 3 / 16, midY);
    EXPECT_NEAR(qGreen(grey), kGrey, 6) << std::hex << grey;
    EXPECT_NEAR(qRed(grey), qBlue(grey), 6) << std::hex << grey;
    // Painted at the view's size: the bottom band is still the last thing shown.
    EXPECT_EQ(colourOf(fitted.pixel(fitted.width() / 2, fitted.height() - 1)), Colour::Red);
    EXPECT_EQ(colourOf(fitted.pixel(fitted.width() / 2, fitted.height() / 2)), Colour::Blue);

    // The decoder's pictures reach the program as they are: libVLC puts no
    // converter or scaler in between. (The output's subtitle unit loads a
    // scaler of its own, for subtitles; it never sees a picture.)
    EXPECT_TRUE(library.contains("as decoded")) << library.toStdString();
    EXPECT_FALSE(library.contains("adapt decoder")) << library.toStdString();
    EXPECT_FALSE(library.contains("appended to chain")) << library.toStdString();

    view.show();
    pump(100);
    platform::saveScreenshot(&view, QDir::temp().filePath(QStringLiteral("kelvora-padded-%1.png").arg(c.name)));
}

INSTANTIATE_TEST_SUITE_P(CodedSizes, PaddedPicture,
                         ::testing::Values(Case{"1080p", 1920, 1080}, Case{"wide480", 854, 480},
                                           Case{"vga", 640, 480}, Case{"fullRange1080p", 1920, 1080, true}),
                         [](const auto &info) { return std::string(info.param.name); });
