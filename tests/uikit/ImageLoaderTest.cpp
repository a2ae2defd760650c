/*
 * Tests the shared image loader against a loopback HTTP server that runs on its own thread. A
 * picture is fetched once, then served from memory, and after the memory is cleared, from the disk
 * cache with no second request. A failed load or a non-web address reports a null image and leaves
 * the placeholder. When one view is asked for two pictures, only the later one is shown. The
 * fixture clears the loader's memory before each test; the server counts requests and can hold
 * replies back so the order of answers can be arranged.
 */
#include "platform/net/BackgroundFetch.h"
#include "platform/uikit/ImageLoader.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "support/TempDocuments.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <atomic>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

using namespace platform;
using testsupport::waitUntil;

namespace {

// The default 40 x 20 size is what the tests wait for, to tell a loaded picture from the 10 x 10
// placeholder.
QByteArray png(QColor colour, QSize size = {40, 20})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture server on 127.0.0.1 that counts what it is asked and may hold a reply back.
class PictureServer {
public:
    PictureServer()
    {
        // The route captures the word before ".png": "red" and "blue" give a picture of that
        // colour, and any other name, such as "missing", is counted and answered with 404.
        server.Get(R"(/img/(\w+)\.png)", [this](const httplib::Request &req, httplib::Response &res) {
            // The hit is counted before the hold loop, so a request that is still held already
            // shows in hits.
            ++hits;
            while (hold)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::string name = req.matches[1];
            const QColor colour = name == "red" ? Qt::red : name == "blue" ? Qt::blue : QColor();
            if (!colour.isValid()) {
                res.status = 404;
                return;
            }
            const QByteArray bytes = png(colour);
            // Told not to cache: pictures are kept anyway.
            res.set_header("Cache-Control", "no-store");
            res.set_content(bytes.constData(), size_t(bytes.size()), "image/png");
        });
        // One request a connection, so stopping does not wait for idle keep-alives.
        server.set_keep_alive_max_count(1);
        // Port 0 is never used: the server binds a free loopback port first, then listens on its
        // thread, and the constructor spins until it runs so a test's first request cannot race
        // the start.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PictureServer()
    {
        // Cleared before stop, since a handler still looping on hold would keep the server thread
        // alive and join would wait forever.
        hold = false;
        server.stop();
        thread.join();
    }
    QUrl url(const QString &name) const { return QUrl(QStringLiteral("http://127.0.0.1:%1/img/%2.png").arg(port).arg(name)); }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Atomic because handlers write these on server threads while the test thread reads and sets
    // them.
    std::atomic<int> hits{0};
    std::atomic<bool> hold{false};
};

QRgb centre(const QImage &image)
{
    // The middle pixel tells the colour of a solid picture without depending on its size.
    return image.pixel(image.width() / 2, image.height() / 2);
}

} // namespace

class ImageLoaderTest : public testsupport::DocumentsTest {
protected:
    void SetUp() override { ImageLoader::shared().clearMemory(); }
    PictureServer server;
};

TEST_F(ImageLoaderTest, ThePictureComesFromTheNetworkThenMemoryThenDisk)
{
    UIButton button;
    QImage placeholder(10, 10, QImage::Format_ARGB32);
    placeholder.fill(Qt::gray);
    ImageLoader::shared().setImage(&button, server.url("red"), placeholder);
    EXPECT_EQ(button.image(UIButton::Normal), placeholder) << "placeholder until the picture arrives";
    ASSERT_TRUE(waitUntil([&] { return button.image(UIButton::Normal).size() == QSize(40, 20); }));
    EXPECT_EQ(centre(button.image(UIButton::Normal)), QColor(Qt::red).rgb());
    EXPECT_EQ(server.hits, 1);

    UIImageView view;
    ImageLoader::shared().setImage(&view, server.url("red"));
    // Without a placeholder, a picture already in memory is set synchronously, before setImage
    // returns.
    EXPECT_EQ(view.image().size(), QSize(40, 20)) << "from memory, at once";

    ImageLoader::shared().clearMemory();
    UIButton again;
    ImageLoader::shared().setImage(&again, server.url("red"));
    const int fetches = BackgroundFetch::started();
    // hits staying at 1 proves the disk cache kept the picture despite the server's no-store
    // header.
    ASSERT_TRUE(waitUntil([&] { return again.image(UIButton::Normal).size() == QSize(40, 20); }))
        << "from the disk cache, read off the main thread";
    EXPECT_EQ(server.hits, 1);
    EXPECT_EQ(BackgroundFetch::started(), fetches);
}

TEST_F(ImageLoaderTest, AFailedLoadKeepsThePlaceholder)
{
    UIButton button;
    QImage placeholder(10, 10, QImage::Format_ARGB32);
    placeholder.fill(Qt::gray);
    bool done = false;
    ImageLoader::shared().setImage(&button, server.url("missing"), placeholder);
    // For the 404 the completion gets a null image, and the button keeps the placeholder set just
    // before.
    ImageLoader::shared().loadImage(server.url("missing"), &button, [&](const QImage &image) {
        done = true;
        EXPECT_TRUE(image.isNull());
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(button.image(UIButton::Normal), placeholder);

    UIButton none;
    ImageLoader::shared().setImage(&none, QUrl(QStringLiteral("not a url")));
    EXPECT_TRUE(none.image(UIButton::Normal).isNull());
}

TEST_F(ImageLoaderTest, OnlyWebAddressesAreLoaded)
{
    // A picture file on this machine, named by a server-supplied address.
    QTemporaryDir dir;
    QImage local(8, 8, QImage::Format_ARGB32);
    local.fill(Qt::green);
    const QString path = dir.filePath(QStringLiteral("local.png"));
    ASSERT_TRUE(local.save(path));
    for (const QUrl &url : {QUrl::fromLocalFile(path), QUrl(QStringLiteral("qrc:/x.png")),
                            QUrl(QStringLiteral("ftp://127.0.0.1/x.png"))}) {
        bool done = false;
        // No view is given; done must already be true when loadImage returns, so every one of
        // these schemes is refused synchronously.
        ImageLoader::shared().loadImage(url, nullptr, [&](const QImage &image) {
            done = true;
            EXPECT_TRUE(image.isNull()) << url.toString().toStdString();
        });
        EXPECT_TRUE(done) << "refused at once";
    }
}

TEST_F(ImageLoaderTest, TheLaterRequestWinsAndAGoneViewIsLeftAlone)
{
    // While replies are held, the button asks for red, a second button for red, then the first
    // button for blue, and the second button is destroyed before any answer arrives.
    server.hold = true;
    UIButton button;
    ImageLoader::shared().setImage(&button, server.url("red"));
    auto gone = std::make_unique<UIButton>();
    ImageLoader::shared().setImage(gone.get(), server.url("red"));
    ImageLoader::shared().setImage(&button, server.url("blue"));
    gone.reset();
    server.hold = false;
    ASSERT_TRUE(waitUntil([&] { return !button.image(UIButton::Normal).isNull(); }));
    // Let the red answer arrive too; it must not replace the blue picture.
    waitUntil([&] { return !ImageLoader::shared().memoryCachedImage(server.url("red")).isNull(); });
    // Delivers anything the red answer posted, so a late red picture would have replaced blue
    // before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(centre(button.image(UIButton::Normal)), QColor(Qt::blue).rgb());
}
