// The picture loader against a server that means harm: replies that never
// end, name a length of gigabytes or trickle a byte at a time, and an image
// bomb (a small PNG of 6000 x 5000 pixels). Each leaves the placeholder and
// nothing cached, memory stays bounded, and an honest picture still loads.
#include "platform/foundation/Paths.h"
#include "platform/uikit/ImageLoader.h"
#include "platform/uikit/UIButton.h"

#include "common/HostileBodies.h"
#include "common/LocalHttpServer.h"
#include "support/MemoryPeak.h"
#include "support/TempDocuments.h"
#include "tiles/BaseMapTileServer.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QNetworkDiskCache>
#include <gtest/gtest.h>
#include <httplib.h>

using platform::ImageLoader;
using platform::UIButton;
using standin::BaseMapTileServer;
using standin::HostileBodies;
using testsupport::waitUntil;

namespace {

QByteArray redPng()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ImageLoaderBoundsTest : public testsupport::DocumentsTest {
protected:
    void SetUp() override
    {
        ImageLoader::shared().clearMemory();
        httplib::Server &server = http.reset();
        const std::pair<const char *, HostileBodies::Kind> routes[] = {
            {"/huge.png", HostileBodies::Kind::Huge},
            {"/endless.png", HostileBodies::Kind::Endless},
            {"/trickle.png", HostileBodies::Kind::Trickle},
            {"/gzip30.png", HostileBodies::Kind::GzipEndless30},
            {"/gzip1000.png", HostileBodies::Kind::GzipEndless1000},
            {"/gzipbomb.png", HostileBodies::Kind::GzipBomb},
        };
        for (const auto &route : routes) {
            const HostileBodies::Kind kind = route.second;
            server.Get(route.first, [this, kind](const httplib::Request &, httplib::Response &res) {
                hostile.serve(kind, res, "image/png");
            });
        }
        server.Get("/bomb.png", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(bomb.constData(), size_t(bomb.size()), "image/png");
        });
        server.Get("/red.png", [this](const httplib::Request &, httplib::Response &res) {
            const QByteArray png = redPng();
            res.set_content(png.constData(), size_t(png.size()), "image/png");
        });
        ASSERT_GT(http.listen(0), 0);
        hostile.setTrickleInterval(50);
    }

    void TearDown() override
    {
        hostile.stop();
        http.stop();
        ImageLoader::shared().setDeadline(deadline);
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(http.port()).arg(path));
    }

    // Loads the picture into a button over a placeholder; what it shows then.
    static QImage load(const QUrl &url, const QImage &placeholder)
    {
        UIButton button;
        bool done = false;
        ImageLoader::shared().setImage(&button, url, placeholder);
        ImageLoader::shared().loadImage(url, &button, [&](const QImage &) { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return button.image(UIButton::Normal);
    }

    static QImage grey()
    {
        QImage placeholder(10, 10, QImage::Format_ARGB32);
        placeholder.fill(Qt::gray);
        return placeholder;
    }

    const int deadline = ImageLoader::shared().deadline();
    const QByteArray bomb = BaseMapTileServer::plainPng(6000, 5000);
    // Network loads the loader started in this test (Qt may send a request
    // again on a new connection when a kept-alive one was closed under it).
    int loads() const { return ImageLoader::shared().networkLoads() - loadsBefore; }
    const int loadsBefore = ImageLoader::shared().networkLoads();
    HostileBodies hostile;
    standin::LocalHttpServer http;
};

} // namespace

TEST(ImageLoaderDecode, OnlyPicturesOfABoundedSizeAreDecoded)
{
    const struct {
        const char *name;
        QByteArray bytes;
        QSize decoded;  // (0, 0): none
        bool refused;
    } cases[] = {
        {"a thumbnail", redPng(), {40, 20}, false},
        {"as large as taken", BaseMapTileServer::plainPng(2048, 2048), {2048, 2048}, false},
        {"one pixel too wide", BaseMapTileServer::plainPng(2049, 1), {0, 0}, true},
        {"one pixel too high", BaseMapTileServer::plainPng(1, 2049), {0, 0}, true},
        {"a bomb", BaseMapTileServer::plainPng(6000, 5000), {0, 0}, true},
        {"no picture", QByteArray("<html>busy</html>"), {0, 0}, false},
        {"nothing", QByteArray(), {0, 0}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = !c.refused;
        EXPECT_EQ(ImageLoader::decodeImage(c.bytes, &refused).size(), c.decoded);
        EXPECT_EQ(refused, c.refused);
    }
}

TEST_F(ImageLoaderBoundsTest, AHostileReplyLeavesThePlaceholderAndTheServerSeesTheConnectionClosed)
{
    // The trickle ends at the deadline, which a byte every 50 ms keeps the
    // no-data time-out from ever reaching.
    ImageLoader::shared().setDeadline(500);
    // Gzip bodies count by what they inflate to; the bomb is sent whole
    // before it is given up (its server sees no connection closed early).
    const char *paths[] = {"/endless.png", "/huge.png", "/trickle.png", "/gzip30.png", "/gzip1000.png", "/gzipbomb.png"};
    int closed = 0;
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        testsupport::MemoryPeak peak;
        const qint64 sentBefore = hostile.bytesSent();
        EXPECT_EQ(load(url(QString::fromLatin1(path)), grey()), grey());
        if (QByteArray(path) != "/gzipbomb.png") {
            EXPECT_TRUE(waitUntil([&] { return hostile.abandoned() == closed + 1; }));
            closed = hostile.abandoned();
        }
        // Besides the limit: what Qt may buffer for a reply and what the
        // kernel's receive buffer grows to.
        EXPECT_LT(hostile.bytesSent() - sentBefore, ImageLoader::kMaxImageBytes + 48 * 1024 * 1024);
        EXPECT_LT(peak.growthMb(), 100);
        EXPECT_TRUE(ImageLoader::shared().memoryCachedImage(url(QString::fromLatin1(path))).isNull());
    }
    EXPECT_EQ(loads(), 6);

    // Nothing kept: asked again, each goes to the network again.
    hostile.stop();
    for (const char *path : paths)
        EXPECT_EQ(load(url(QString::fromLatin1(path)), grey()), grey());
    EXPECT_EQ(loads(), 12);

    const QImage red = load(url(QStringLiteral("/red.png")), grey());
    EXPECT_EQ(red.size(), QSize(40, 20)) << "an honest picture still loads";
}

TEST_F(ImageLoaderBoundsTest, ABombIsRefusedByItsHeaderFromTheNetworkAndFromTheDiskCache)
{
    testsupport::MemoryPeak peak;
    EXPECT_LT(bomb.size(), 200 * 1024) << "the bomb is small as sent";
    EXPECT_EQ(load(url(QStringLiteral("/bomb.png")), grey()), grey());
    EXPECT_EQ(load(url(QStringLiteral("/bomb.png")), grey()), grey());
    EXPECT_EQ(loads(), 2) << "not kept";
    EXPECT_LT(peak.growthMb(), 100) << "never decoded (120 MB of pixels)";

    // A bomb already in the disk cache under a picture's address: refused,
    // and the picture fetched anew in its place.
    {
        QNetworkDiskCache cache;
        cache.setCacheDirectory(QDir(platform::documentsDirectory()).filePath(QStringLiteral("ImageCache")));
        QNetworkCacheMetaData meta;
        meta.setUrl(url(QStringLiteral("/red.png")));
        meta.setSaveToDisk(true);
        meta.setLastModified(QDateTime::currentDateTimeUtc());
        QIODevice *out = cache.prepare(meta);
        ASSERT_NE(out, nullptr);
        out->write(bomb);
        cache.insert(out);
    }
    EXPECT_EQ(load(url(QStringLiteral("/red.png")), grey()).size(), QSize(40, 20));
    EXPECT_EQ(loads(), 3);
    EXPECT_LT(peak.growthMb(), 100);
    ImageLoader::shared().clearMemory();
    EXPECT_EQ(load(url(QStringLiteral("/red.png")), grey()).size(), QSize(40, 20));
    EXPECT_EQ(loads(), 3) << "the picture took the bomb's place on disk";
}
