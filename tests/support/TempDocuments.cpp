/*
 * Keeps KELVORA_DOCUMENTS pointed at a temporary folder for the life of a TempDocuments object and
 * restores it afterwards. It also provides restoreEnv and waitUntil, which pumps the event loop
 * until a condition holds.
 */
#include "support/TempDocuments.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testsupport {

// The previous value is saved before it is overridden, so the destructor can put it back.
TempDocuments::TempDocuments() : previous_(qgetenv("KELVORA_DOCUMENTS"))
{
    qputenv("KELVORA_DOCUMENTS", dir_.path().toLocal8Bit());
}

TempDocuments::~TempDocuments()
{
    restoreEnv("KELVORA_DOCUMENTS", previous_);
}

void restoreEnv(const char *name, const QByteArray &previous)
{
    // An empty previous value is treated as unset, so a variable that was set to an empty string
    // ends up removed.
    if (previous.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, previous);
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before any waiting, so one that already holds returns at once. The
    // time limit is checked only after a failed check.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Events are processed for up to 20 ms, then the thread sleeps 2 ms, so queued calls and
        // timers can make the condition true.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace testsupport
