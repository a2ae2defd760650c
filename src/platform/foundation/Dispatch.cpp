#include "platform/foundation/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <deque>
#include <mutex>

namespace platform {

namespace {

// The calls for the main thread, and the application they run on, from the
// moment it is made until its end begins. libVLC's threads post while the
// application may be ending: they learn of it under this lock, never by
// reading the application itself. The calls wait here, under this lock, and
// Qt's queue only carries a wake-up that holds nothing: the hand-off is then
// ordered by a lock ThreadSanitizer sees (Qt's own locks wait on futexes,
// which it does not). Made once and never destroyed, as those threads may
// outlive the statics.
struct MainQueue {
    std::mutex mutex;
    QCoreApplication *app = nullptr;
    Qt::HANDLE thread = nullptr;
    std::deque<std::function<void()>> calls;
};

MainQueue &mainQueue()
{
    static MainQueue *const queue = new MainQueue;
    return *queue;
}

// On the main thread: the calls queued so far, in order.
void runQueuedCalls()
{
    MainQueue &queue = mainQueue();
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(queue.mutex);
        calls.swap(queue.calls);
    }
    for (auto &call : calls)
        call();
}

void closeMainQueue()
{
    MainQueue &queue = mainQueue();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(queue.mutex);
        queue.app = nullptr;
        queue.thread = nullptr;
        dropped.swap(queue.calls);
    }
}

// Run by every application's constructor, on the main thread. Its end, in
// the application's destructor, runs the routine before any window or
// widget goes.
void openMainQueue()
{
    {
        MainQueue &queue = mainQueue();
        std::lock_guard lock(queue.mutex);
        queue.app = QCoreApplication::instance();
        queue.thread = queue.app ? QThread::currentThreadId() : nullptr;
    }
    qAddPostRoutine(&closeMainQueue);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(openMainQueue)

bool isMainThread()
{
    MainQueue &queue = mainQueue();
    std::lock_guard lock(queue.mutex);
    return queue.thread && QThread::currentThreadId() == queue.thread;
}

void dispatchToMain(std::function<void()> fn)
{
    MainQueue &queue = mainQueue();
    std::unique_lock lock(queue.mutex);
    if (!queue.app) {
        lock.unlock();
        return;
    }
    queue.calls.push_back(std::move(fn));
    // Posted under the lock: the application cannot begin to end meanwhile.
    QMetaObject::invokeMethod(queue.app, &runQueuedCalls, Qt::QueuedConnection);
}

} // namespace platform
