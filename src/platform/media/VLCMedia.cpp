#include "platform/media/VLCMedia.h"

#include "platform/media/VLCLibrary.h"

#include <cstdlib>

namespace platform::media {

std::shared_ptr<VLCMedia> VLCMedia::mediaWithURL(const QUrl &url)
{
    libvlc_instance_t *instance = VLCLibrary::sharedInstance();
    if (!instance || !url.isValid() || url.scheme().isEmpty())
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
