#include "platform/media/VLCLibrary.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

#include <mutex>
#include <vector>

namespace platform::media {

namespace {

std::once_flag startOnce;
libvlc_instance_t *instance = nullptr;
QString error;

// libVLC 2's name of the loop-filter option; libVLC 3 refuses to start with it.
QString currentName(const QString &option)
{
    if (option == QLatin1String("--ffmpeg-skiploopfilter=all"))
        return QStringLiteral("--avcodec-skiploopfilter=4");
    return option;
}

void start()
{
    // Our RTSP access lives outside libVLC's own plugin folder.
    if (qEnvironmentVariableIsEmpty("VLC_PLUGIN_PATH"))
        qputenv("VLC_PLUGIN_PATH", QByteArray(KELVORA_VLC_PLUGIN_DIR));

    std::vector<QByteArray> ascii;
    for (const QString &option : VLCLibrary::startOptions())
        ascii.push_back(currentName(option).toLatin1());
    std::vector<const char *> argv;
    for (const QByteArray &a : ascii)
        argv.push_back(a.constData());
    instance = libvlc_new(int(argv.size()), argv.data());
    if (!instance) {
        error = QStringLiteral("libvlc failed to initialize");
        Log::write(error);
    }
}

} // namespace

libvlc_instance_t *VLCLibrary::sharedInstance()
{
    std::call_once(startOnce, start);
    return instance;
}

QString VLCLibrary::startError()
{
    sharedInstance();
    return error;
}

QStringList VLCLibrary::defaultOptions()
{
    return {QStringLiteral("--play-and-pause"), QStringLiteral("--no-color"),
            QStringLiteral("--no-video-title-show"), QStringLiteral("--verbose=2"),
            QStringLiteral("--avcodec-skiploopfilter=4")};
}

QStringList VLCLibrary::startOptions()
{
    const QVariant params = Bundle::infoDictionary().value(QStringLiteral("VLCParams"));
    if (!params.isValid() || params.typeId() != QMetaType::QVariantList)
        return defaultOptions();
    QStringList options;
    for (const QVariant &v : params.toList())
        options << v.toString();
    return options;
}

} // namespace platform::media
