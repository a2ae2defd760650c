#pragma once

#include <QString>
#include <QUrl>

#include <memory>

#include <vlc/vlc.h>

namespace platform::media {

// A media of the shared library: what one play plays. Holds one reference to
// its library descriptor.
class VLCMedia {
public:
    // nullptr when the URL is not a network address (isNetworkAddress) or
    // the library did not start: nothing else reaches the library.
    static std::shared_ptr<VLCMedia> mediaWithURL(const QUrl &url);
    // An rtsp, http or https URL with a host.
    static bool isNetworkAddress(const QUrl &url);
    // Takes a reference of its own on the descriptor.
    static std::shared_ptr<VLCMedia> mediaWithDescriptor(libvlc_media_t *descriptor);

    ~VLCMedia();
    VLCMedia(const VLCMedia &) = delete;
    VLCMedia &operator=(const VLCMedia &) = delete;

    libvlc_media_t *libVLCMediaDescriptor() const { return descriptor_; }
    QUrl url() const;
    // A per-play option, e.g. ":network-caching=300".
    void addOption(const QString &option);

private:
    explicit VLCMedia(libvlc_media_t *descriptor) : descriptor_(descriptor) {}
    libvlc_media_t *descriptor_;
};

} // namespace platform::media
