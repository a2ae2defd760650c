#include "support/TempDocuments.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testsupport {

TempDocuments::TempDocuments() : previous_(qgetenv("KELVORA_DOCUMENTS"))
{
    qputenv("KELVORA_DOCUMENTS", dir_.path().toLocal8Bit());
}

TempDocuments::~TempDocuments()
{
    if (previous_.isEmpty())
        qunsetenv("KELVORA_DOCUMENTS");
    else
        qputenv("KELVORA_DOCUMENTS", previous_);
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace testsupport
