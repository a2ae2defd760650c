#include "platform/media/VLCMedia.h"

#include "platform/media/VLCLibrary.h"

#include <QStringList>

#include <cstdlib>

namespace platform::media {

bool VLCMedia::isNetworkAddress(const QUrl &url)
{
    // The schemes the platform's live and recorded video use. The library
    // would open anything else it has a module for: the user's files,
    // shares, screen or camera. Our RTSP access takes no "rtsps".
    static const QStringList schemes{QStringLiteral("rtsp"), QStringLiteral("http"), QStringLiteral("https")};
    // QUrl gives the scheme in lower case, as schemes are case-insensitive.
    return url.isValid() && schemes.contains(url.scheme()) && !url.host().isEmpty();
}

std::shared_ptr<VLCMedia> VLCMedia::mediaWithURL(const QUrl &url)
{
    if (!isNetworkAddress(url))
        return nullptr;
    libvlc_instance_t *instance = VLCLibrary::sharedInstance();
    if (!instance)
        return nullptr;
    libvlc_media_t *descriptor = libvlc_media_new_location(instance, url.toEncoded().constData());
    if (!descriptor)
        return nullptr;
    return std::shared_ptr<VLCMedia>(new VLCMedia(descriptor));
}

std::shared_ptr<VLCMedia> VLCMedia::mediaWithDescriptor(libvlc_media_t *descriptor)
{
    if (!descriptor)
        return nullptr;
    libvlc_media_retain(descriptor);
    return std::shared_ptr<VLCMedia>(new VLCMedia(descriptor));
}

VLCMedia::~VLCMedia()
{
    libvlc_media_release(descriptor_);
}

QUrl VLCMedia::url() const
{
    char *mrl = libvlc_media_get_mrl(descriptor_);
    const QUrl url = QUrl::fromEncoded(QByteArray(mrl ? mrl : ""));
    libvlc_free(mrl);
    return url;
}

void VLCMedia::addOption(const QString &option)
{
    libvlc_media_add_option(descriptor_, option.toUtf8().constData());
}

} // namespace platform::media
