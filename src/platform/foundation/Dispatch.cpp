#include "platform/foundation/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define KELVORA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KELVORA_THREAD_SANITIZER 1
#endif
#endif

namespace platform {

namespace {

// The application calls are posted to, from the moment it is made until its
// end begins. libVLC's threads post while the application may be ending: they
// learn of it under this lock, never by reading the application itself. Made
// once and never destroyed, as those threads may outlive the statics.
struct MainQueue {
    std::mutex mutex;
    QCoreApplication *app = nullptr;
    Qt::HANDLE thread = nullptr;
};

MainQueue &mainQueue()
{
    static MainQueue *const queue = new MainQueue;
    return *queue;
}

void closeMainQueue()
{
    MainQueue &queue = mainQueue();
    std::lock_guard lock(queue.mutex);
    queue.app = nullptr;
    queue.thread = nullptr;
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
#ifdef KELVORA_THREAD_SANITIZER
    // Qt's event queue hands the call over under a lock ThreadSanitizer cannot
    // see (Qt's mutexes wait on futexes, not through pthread). Taking this
    // lock, which the posting thread holds until the call is queued, before
    // the call runs gives ThreadSanitizer the order the queue gives.
    fn = [call = std::move(fn)] {
        { std::lock_guard handedOver(mainQueue().mutex); }
        call();
    };
#endif
    // Posted under the lock: the application cannot begin to end meanwhile.
    QMetaObject::invokeMethod(queue.app, std::move(fn), Qt::QueuedConnection);
}

} // namespace platform
