#include "platform/media/VLCLibrary.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

#include <QRegularExpression>
#include <cstdarg>
#include <cstdio>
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

// How much of libVLC's log reaches the error output, from the "--verbose=N"
// start option (libVLC's own meaning: 0 errors, 1 warnings, 2 everything).
int verbosityOf(const QStringList &options)
{
    int verbosity = 0;
    for (const QString &option : options)
        if (option.startsWith(QLatin1String("--verbose=")))
            verbosity = option.mid(10).toInt();
    return verbosity;
}

int g_verbosity = 0;

// libVLC names the play address in its log; an address may carry a user name
// and password, which never go to the log.
void logLibraryMessage(void *, int level, const libvlc_log_t *, const char *format, va_list args)
{
    const int needed = level == LIBVLC_ERROR ? 0 : level == LIBVLC_WARNING ? 1 : 2;
    if (g_verbosity < needed)
        return;
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    std::fprintf(stderr, "libvlc: %s\n", qPrintable(VLCLibrary::maskCredentials(QString::fromUtf8(buffer))));
}

void start()
{
    // Our RTSP access lives outside libVLC's own plugin folder.
    if (qEnvironmentVariableIsEmpty("VLC_PLUGIN_PATH"))
        qputenv("VLC_PLUGIN_PATH", QByteArray(KELVORA_VLC_PLUGIN_DIR));

    std::vector<QByteArray> ascii;
    const QStringList options = VLCLibrary::startOptions();
    g_verbosity = verbosityOf(options);
    for (const QString &option : options)
        ascii.push_back(currentName(option).toLatin1());
    std::vector<const char *> argv;
    for (const QByteArray &a : ascii)
        argv.push_back(a.constData());
    instance = libvlc_new(int(argv.size()), argv.data());
    if (!instance) {
        error = QStringLiteral("libvlc failed to initialize");
        Log::write(error);
        return;
    }
    libvlc_log_set(instance, logLibraryMessage, nullptr);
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

QString VLCLibrary::maskCredentials(const QString &text)
{
    // With a scheme ("rtsp://user:password@host"), and without one, as the
    // library writes an access's location ("user:password@host").
    static const QRegularExpression withScheme(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/@\\s]+@"));
    static const QRegularExpression location(QStringLiteral("(^|[\\s'`=])[^\\s'`/@:]+:[^\\s'`/@]+@"));
    QString masked = text;
    masked.replace(withScheme, QStringLiteral("\\1***@"));
    masked.replace(location, QStringLiteral("\\1***@"));
    return masked;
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
