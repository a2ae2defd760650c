#include "platform/uikit/ImageLoader.h"

#include "platform/foundation/Paths.h"
#include "platform/net/BackgroundFetch.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QNetworkDiskCache>
#include <QNetworkRequest>

#include <mutex>

namespace platform {

namespace {
const char *kUrlProperty = "kelvoraImageURL";
constexpr int kMemoryLimitKb = 32 * 1024;
constexpr int kTimeoutMs = 10000;

int costOf(const QImage &image)
{
    return std::max<qsizetype>(1, image.sizeInBytes() / 1024);
}
} // namespace

ImageLoader &ImageLoader::shared()
{
    static ImageLoader *loader = new ImageLoader;
    return *loader;
}

// The disk cache in the documents folder, used on workers only, one at a
// time: QNetworkDiskCache is not made for several threads.
struct ImageLoader::DiskCache {
    std::mutex lock;
    std::unique_ptr<QNetworkDiskCache> cache;
    QString directory;

    // Call under the lock. The documents folder can change under tests; the
    // cache follows it.
    QNetworkDiskCache *at(const QString &dir)
    {
        if (!cache || directory != dir) {
            cache = std::make_unique<QNetworkDiskCache>();
            cache->setCacheDirectory(dir);
            cache->setMaximumCacheSize(64LL * 1024 * 1024);
            directory = dir;
        }
        return cache.get();
    }

    // The picture kept for the URL, read and decoded; a file that is no
    // picture we take (put there by something else, or kept before these
    // limits) is dropped so that the picture is fetched anew.
    QImage read(const QString &dir, const QUrl &url)
    {
        QByteArray bytes;
        bool found = false;
        {
            const std::lock_guard<std::mutex> locked(lock);
            std::unique_ptr<QIODevice> device(at(dir)->data(url));
            found = bool(device);
            if (device && device->size() <= kMaxImageBytes)
                bytes = device->readAll();
        }
        if (!found)
            return {};
        const QImage image = bytes.isEmpty() ? QImage() : decodeImage(bytes);
        if (image.isNull()) {
            const std::lock_guard<std::mutex> locked(lock);
            at(dir)->remove(url);
        }
        return image;
    }

    // Stored whatever the server says about caching: pictures of events and
    // cameras change under a new URL.
    void write(const QString &dir, const QUrl &url, const QByteArray &bytes)
    {
        const std::lock_guard<std::mutex> locked(lock);
        QNetworkCacheMetaData meta;
        meta.setUrl(url);
        meta.setSaveToDisk(true);
        meta.setLastModified(QDateTime::currentDateTimeUtc());
        if (QIODevice *out = at(dir)->prepare(meta)) {
            out->write(bytes);
            at(dir)->insert(out);
        }
    }
};

ImageLoader::ImageLoader() : memory_(kMemoryLimitKb), disk_(std::make_shared<DiskCache>()) {}

ImageLoader::~ImageLoader() = default;

QImage ImageLoader::decodeImage(const QByteArray &bytes, bool *refused)
{
    return decodeImage(bytes, kMaxImageSide, refused);
}

QImage ImageLoader::decodeImage(const QByteArray &bytes, int maxSide, bool *refused)
{
    if (refused)
        *refused = false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return QImage();
    // The header's size, before a pixel is decoded: a few kilobytes of PNG
    // can stand for gigabytes of pixels.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide) {
        if (refused)
            *refused = true;
        return QImage();
    }
    return reader.read();
}

QImage ImageLoader::memoryCachedImage(const QUrl &url) const
{
    if (const QImage *image = memory_.object(url.toString()))
        return *image;
    return {};
}

void ImageLoader::clearMemory()
{
    memory_.clear();
}

void ImageLoader::loadImage(const QUrl &url, QObject *context, std::function<void(const QImage &)> done)
{
    if (!done)
        return;
    // Picture addresses come from the server: only web addresses are loaded,
    // never a local file or resource.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        done(QImage());
        return;
    }
    const QString key = url.toString();
    if (const QImage *image = memory_.object(key)) {
        done(*image);
        return;
    }
    auto &list = waiting_[key];
    list.append(Waiter{context, std::move(done)});
    if (list.size() > 1)
        return;
    // The disk cache is read, and what it holds decoded, on a worker; a
    // picture it does not hold is fetched from there.
    const QString dir = QDir(documentsDirectory()).filePath(QStringLiteral("ImageCache"));
    BackgroundFetch::runDigest(this, [this, disk = disk_, dir, url, key]() -> BackgroundFetch::Install {
        const QImage image = disk->read(dir, url);
        if (!image.isNull())
            return [this, key, image] { finished(key, image); };
        return [this, dir, url] { fetch(dir, url); };
    });
}

void ImageLoader::fetch(const QString &dir, const QUrl &url)
{
    ++networkLoads_;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    boundRequest(request);
    // Taken as it arrives, up to the limit and the deadline, and decoded and
    // kept on disk off the main thread.
    BackgroundFetch::start(request, ReplyLimits{kMaxImageBytes, deadline_}, this,
                           [this, disk = disk_, dir, url](HttpResponse response) -> BackgroundFetch::Install {
                               QImage image;
                               if (!response.error && response.statusCode >= 200 && response.statusCode < 300) {
                                   image = decodeImage(response.body);
                                   if (!image.isNull())
                                       disk->write(dir, url, response.body);
                               }
                               return [this, key = url.toString(), image] { finished(key, image); };
                           });
}

void ImageLoader::finished(const QString &key, const QImage &image)
{
    if (!image.isNull())
        memory_.insert(key, new QImage(image), costOf(image));
    const QList<Waiter> waiters = waiting_.take(key);
    for (const Waiter &w : waiters)
        if (w.context)
            w.done(image);
}

void ImageLoader::setImage(UIButton *button, const QUrl &url, const QImage &placeholder)
{
    if (!button)
        return;
    button->setProperty(kUrlProperty, url);
    button->setImage(placeholder, UIButton::Normal);
    QPointer<UIButton> target(button);
    loadImage(url, button, [target, url](const QImage &image) {
        if (!target || image.isNull() || target->property(kUrlProperty).toUrl() != url)
            return;
        target->setImage(image, UIButton::Normal);
    });
}

void ImageLoader::setImage(UIImageView *view, const QUrl &url, const QImage &placeholder)
{
    if (!view)
        return;
    view->setProperty(kUrlProperty, url);
    view->setImage(placeholder);
    QPointer<UIImageView> target(view);
    loadImage(url, view, [target, url](const QImage &image) {
        if (!target || image.isNull() || target->property(kUrlProperty).toUrl() != url)
            return;
        target->setImage(image);
    });
}

} // namespace platform
