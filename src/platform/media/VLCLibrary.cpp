#include "platform/media/VLCLibrary.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <map>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// How much of libVLC's log reaches the client's log, from the "--verbose=N"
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

std::atomic<bool> g_soundFailed{false};
std::mutex g_soundMutex;
std::function<void()> g_soundFailedHandler;

// A message repeated over and over (an output retried for every block, a
// converter search failing step after step) reaches the log a few
// times a second, and then as a count of what was left out.
struct RepeatFilter {
    using Clock = std::chrono::steady_clock;
    struct Seen {
        Clock::time_point since;
        int count = 0;
    };
    std::mutex mutex;
    std::map<QByteArray, Seen> seen;
    static constexpr int kPerSecond = 3;

    bool admit(const QByteArray &line)
    {
        std::lock_guard lock(mutex);
        const auto now = Clock::now();
        if (seen.size() > 512)
            seen.clear();
        Seen &s = seen[line];
        if (s.count == 0 || now - s.since > std::chrono::seconds(1)) {
            if (s.count > kPerSecond)
                Log::debug(QStringLiteral("libvlc: (%1 more of: %2)")
                               .arg(s.count - kPerSecond)
                               .arg(VLCLibrary::maskCredentials(QString::fromUtf8(line))));
            s = Seen{now, 1};
            return true;
        }
        return ++s.count <= kPerSecond;
    }
};
RepeatFilter g_repeats;

void noteSoundFailure(const char *text)
{
    if (std::strcmp(text, "failed to create audio output") && std::strcmp(text, "Audio output failed"))
        return;
    if (g_soundFailed.exchange(true))
        return;
    std::function<void()> handler;
    {
        std::lock_guard lock(g_soundMutex);
        handler = g_soundFailedHandler;
    }
    if (handler)
        handler();
}

// libVLC's messages go to the client's own log as debug lines: a camera
// opening gives a hundred of them, which the console shows only when asked for
// (the debug logging rule). libVLC names the play address in its log; an
// address may carry a user name and password, which never go to the log.
void logLibraryMessage(void *, int level, const libvlc_log_t *, const char *format, va_list args)
{
    // The library logs per block and per picture: a message nobody reads is
    // not even formatted. Errors always are, to learn of a failed sound output.
    const int needed = level == LIBVLC_ERROR ? 0 : level == LIBVLC_WARNING ? 1 : 2;
    if (g_verbosity < needed && level != LIBVLC_ERROR)
        return;
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    if (level == LIBVLC_ERROR)
        noteSoundFailure(buffer);
    if (g_verbosity < needed || !g_repeats.admit(QByteArray(buffer)))
        return;
    Log::debug(QStringLiteral("libvlc: ") + VLCLibrary::maskCredentials(QString::fromUtf8(buffer)));
}

bool soundServerReachable()
{
    QByteArray path = qgetenv("PULSE_SERVER");
    if (path.startsWith("unix:"))
        path = path.mid(5);
    else if (!path.isEmpty())
        return true;  // a sound server over the network: taken as named
    if (path.isEmpty()) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + "/pulse/native";
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool reached = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return reached;
}

bool soundCardPresent()
{
    QFile cards(QStringLiteral("/proc/asound/cards"));
    if (!cards.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = cards.readAll();
    return !text.trimmed().isEmpty() && !text.contains("no soundcards");
}

void start()
{
    // Our RTSP access lives outside libVLC's own plugin folder.
    if (qEnvironmentVariableIsEmpty("VLC_PLUGIN_PATH"))
        qputenv("VLC_PLUGIN_PATH", QByteArray(KELVORA_VLC_PLUGIN_DIR));
    // Until the log callback is set, the library writes its start-up lines to
    // the console itself, as verbose as the start options say; its console
    // logger stays off instead (unless the user sets VLC_VERBOSE), the options
    // unchanged.
    if (!qEnvironmentVariableIsSet("VLC_VERBOSE"))
        qputenv("VLC_VERBOSE", "-1");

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

bool VLCLibrary::soundOutputUsable()
{
    static const bool present = soundServerReachable() || soundCardPresent();
    return present && !g_soundFailed.load();
}

void VLCLibrary::setSoundOutputFailedHandler(std::function<void()> handler)
{
    std::lock_guard lock(g_soundMutex);
    g_soundFailedHandler = std::move(handler);
}

void VLCLibrary::stopLogging()
{
    if (instance)
        libvlc_log_unset(instance);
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
