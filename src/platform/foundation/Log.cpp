/*
 * Writes timestamped lines to standard error and passes every line, without its timestamp, to one
 * optional watcher. A single lock orders printing, watching and watcher changes.
 */
#include "platform/foundation/Log.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {
// The default level is info, so debug lines print only when a logging rule enables them.
Q_LOGGING_CATEGORY(debugLog, "kelvora.debug", QtInfoMsg)

std::mutex &logLock()
{
    static std::mutex lock;
    return lock;
}
std::function<void(const QString &)> &watcher()
{
    static std::function<void(const QString &)> w;
    return w;
}
} // namespace

void Log::write(const QString &line)
{
    writeLine(line, true);
}

void Log::debug(const QString &line)
{
    writeLine(line, debugLog().isDebugEnabled());
}

void Log::writeLine(const QString &line, bool print)
{
    std::lock_guard guard(logLock());
    if (print) {
        const QByteArray text = (QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz "))
                                 + line).toUtf8();
        std::fprintf(stderr, "%s\n", text.constData());
    }
    // The watcher runs under the lock, so it must not write to the log itself: the mutex is not
    // recursive.
    if (watcher())
        watcher()(line);
}

void Log::setWatcher(std::function<void(const QString &)> w)
{
    std::lock_guard guard(logLock());
    watcher() = std::move(w);
}

} // namespace platform
