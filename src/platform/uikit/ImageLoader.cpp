#include "platform/uikit/ImageLoader.h"

#include "platform/foundation/Paths.h"
#include "platform/net/BoundedReply.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>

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

ImageLoader::ImageLoader() : memory_(kMemoryLimitKb)
{
    manager_ = new QNetworkAccessManager(this);
    manager_->setTransferTimeout(kTimeoutMs);
    manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ImageLoader::~ImageLoader() = default;

QNetworkDiskCache *ImageLoader::diskCache()
{
    // The documents folder can change under tests; the cache follows it.
    const QString dir = QDir(documentsDirectory()).filePath(QStringLiteral("ImageCache"));
    if (!disk_ || diskDirectory_ != dir) {
        disk_ = std::make_unique<QNetworkDiskCache>();
        disk_->setCacheDirectory(dir);
        disk_->setMaximumCacheSize(64LL * 1024 * 1024);
        diskDirectory_ = dir;
    }
    return disk_.get();
}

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

QImage ImageLoader::diskCachedImage(const QUrl &url)
{
    std::unique_ptr<QIODevice> device(diskCache()->data(url));
    if (!device)
        return {};
    QImage image;
    if (device->size() <= kMaxImageBytes)
        image = decodeImage(device->readAll());
    device.reset();
    // A file that is no picture we take (put there by something else, or
    // kept before these limits) is dropped so that the picture is fetched anew.
    if (image.isNull())
        diskCache()->remove(url);
    return image;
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
    const QImage fromDisk = diskCachedImage(url);
    if (!fromDisk.isNull()) {
        memory_.insert(key, new QImage(fromDisk), costOf(fromDisk));
        done(fromDisk);
        return;
    }
    auto &list = waiting_[key];
    list.append(Waiter{context, std::move(done)});
    if (list.size() > 1)
        return;
    ++networkLoads_;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = manager_->get(request);
    // Taken as it arrives, up to the limit and the deadline; a reply given up
    // finishes at once with its failure.
    const std::shared_ptr<ReplyIntake> intake = boundReply(reply, ReplyLimits{kMaxImageBytes, deadline_});
    connect(reply, &QNetworkReply::finished, this, [this, reply, intake] { finished(reply, *intake); });
}

void ImageLoader::finished(QNetworkReply *reply, ReplyIntake &intake)
{
    reply->deleteLater();
    const QUrl url = reply->request().url();
    const QString key = url.toString();
    QImage image;
    const HttpResponse response = finishedResponse(reply, intake);
    if (!response.error && response.statusCode >= 200 && response.statusCode < 300) {
        const QByteArray &bytes = response.body;
        image = decodeImage(bytes);
        if (!image.isNull()) {
            memory_.insert(key, new QImage(image), costOf(image));
            // Stored whatever the server says about caching: pictures of events
            // and cameras change under a new URL.
            QNetworkCacheMetaData meta;
            meta.setUrl(url);
            meta.setSaveToDisk(true);
            meta.setLastModified(QDateTime::currentDateTimeUtc());
            if (QIODevice *out = diskCache()->prepare(meta)) {
                out->write(bytes);
                diskCache()->insert(out);
            }
        }
    }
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
