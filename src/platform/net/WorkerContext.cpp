/*
 * Starts QObjects on threads of their own and, through one post routine, ends each such thread
 * when the application shuts down.
 */
#include "platform/net/WorkerContext.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QThread>

namespace platform {

namespace {

// The post routines take no argument: the threads to end are kept here.
struct Worker {
    QThread *thread;
    std::function<void()> beforeQuit;
};

QMutex &workersLock()
{
    static QMutex lock;
    return lock;
}

QList<Worker> &workers()
{
    static QList<Worker> list;
    return list;
}

void endWorkers()
{
    // The list is swapped out under the lock so the beforeQuit callbacks and the waits run
    // unlocked.
    QList<Worker> ending;
    {
        QMutexLocker locker(&workersLock());
        ending.swap(workers());
    }
    for (const Worker &worker : ending) {
        if (worker.beforeQuit)
            worker.beforeQuit();
        worker.thread->quit();
        // A thread still running after 2000 ms is not deleted.
        if (worker.thread->wait(2000))
            delete worker.thread;
    }
}

} // namespace

QObject *startWorkerContext(const QString &threadName, std::function<void()> beforeQuit, QObject *context)
{
    auto *thread = new QThread;
    thread->setObjectName(threadName);
    if (!context)
        context = new QObject;
    context->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, context, &QObject::deleteLater);
    thread->start();
    QMutexLocker locker(&workersLock());
    // The post routine is added only when the list is empty, so it is registered once for each
    // batch of workers.
    if (workers().isEmpty())
        qAddPostRoutine(endWorkers);
    workers().append(Worker{thread, std::move(beforeQuit)});
    return context;
}

} // namespace platform
