#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

namespace platform {

class UIButton;
class UIImageView;

// Loads pictures from URLs for buttons and image views: from memory, else from
// the disk cache in the documents folder ("ImageCache"), else from the network
// (then kept in both). Main thread only; the disk cache is read and written,
// and every picture decoded, off the main thread, which only installs the
// picture that came of it. A view that asked again meanwhile, or
// went away, is left alone by the older answer. A reply past kMaxImageBytes or
// its deadline, and a picture whose header names more than kMaxImageSide
// pixels a side, fail like any other load and are not kept.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    // A list thumbnail or an event banner is some tens of kilobytes; the
    // limits are those of a base-map tile, far above any honest picture, so
    // that a server sending without end, or a byte now and then, costs a
    // bounded amount.
    static constexpr qint64 kMaxImageBytes = 2 * 1024 * 1024;
    static constexpr int kMaxImageSide = 2048;
    static constexpr int kDeadlineMs = 30000;

    static ImageLoader &shared();

    // The picture in the bytes, or a null image when they hold none or one
    // whose header names a side past kMaxImageSide (then *refused is set),
    // which is never decoded.
    static QImage decodeImage(const QByteArray &bytes, bool *refused = nullptr);
    // The same with another limit on the sides (the map's tiles have theirs).
    static QImage decodeImage(const QByteArray &bytes, int maxSide, bool *refused);

    // Shows the placeholder (which may be null: no image) until the picture has
    // arrived, then sets it as the normal-state image. A failed load leaves the
    // placeholder.
    void setImage(UIButton *button, const QUrl &url, const QImage &placeholder = QImage());
    void setImage(UIImageView *view, const QUrl &url, const QImage &placeholder = QImage());

    // The picture, or a null image on failure; called on the main thread, at
    // once when it is in the memory cache (else once it has been read from
    // disk or the network off the main thread), and not at all when the
    // context has gone away.
    void loadImage(const QUrl &url, QObject *context, std::function<void(const QImage &)> done);

    // The picture when it is in the memory cache.
    QImage memoryCachedImage(const QUrl &url) const;
    void clearMemory();
    // Network loads since start (for tests).
    int networkLoads() const { return networkLoads_; }
    // The whole exchange's deadline for loads started from now.
    int deadline() const { return deadline_; }
    void setDeadline(int milliseconds) { deadline_ = milliseconds; }

private:
    ImageLoader();
    ~ImageLoader() override;
    void fetch(const QString &dir, const QUrl &url);
    void finished(const QString &key, const QImage &image);

    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const QImage &)> done;
    };
    struct DiskCache;
    QCache<QString, QImage> memory_;
    QHash<QString, QList<Waiter>> waiting_;
    std::shared_ptr<DiskCache> disk_;
    int networkLoads_ = 0;
    int deadline_ = kDeadlineMs;
};

} // namespace platform
