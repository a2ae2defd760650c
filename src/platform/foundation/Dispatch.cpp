#include "platform/foundation/Dispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <deque>
#include <map>
#include <mutex>

namespace platform {

namespace {

// The calls for the main thread, and the application they run on, from the
// moment it is made until its end begins. libVLC's threads post while the
// application may be ending: they learn of it under this lock, never by
// reading the application itself. The calls wait here, under this lock, and
// Qt's queue only carries a plain event made and read inside Qt: the hand-off
// is then ordered by a lock ThreadSanitizer sees (Qt's own locks wait on
// futexes, which it does not). Made once and never destroyed, as those
// threads may outlive the statics.
struct MainQueue {
    std::mutex mutex;
    QObject *waker = nullptr;  // a child of the application, on the main thread
    Qt::HANDLE thread = nullptr;
    std::deque<std::function<void()>> calls;
};

MainQueue &mainQueue()
{
    static MainQueue *const queue = new MainQueue;
    return *queue;
}

void runQueuedCalls();

// Runs the queued calls when its event arrives, without reading the event.
class Waker : public QObject {
public:
    using QObject::QObject;

protected:
    void customEvent(QEvent *) override { runQueuedCalls(); }
};

const QEvent::Type kWake = QEvent::Type(QEvent::registerEventType());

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
        queue.waker = nullptr;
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
        QCoreApplication *app = QCoreApplication::instance();
        queue.waker = app ? new Waker(app) : nullptr;
        queue.thread = app ? QThread::currentThreadId() : nullptr;
    }
    qAddPostRoutine(&closeMainQueue);
}

// The calls for other threads and for thread pools, by where they go. One
// lock, constant-initialized: no thread writes it before using it.
struct Call {
    QPointer<QObject> context;  // for a thread's calls: dropped once it has gone
    std::function<void()> fn;
};
std::mutex otherQueuesLock;

std::map<QThread *, std::deque<Call>> &threadQueues()
{
    static auto *const queues = new std::map<QThread *, std::deque<Call>>;
    return *queues;
}

std::map<QThreadPool *, std::deque<std::function<void()>>> &poolQueues()
{
    static auto *const queues = new std::map<QThreadPool *, std::deque<std::function<void()>>>;
    return *queues;
}

// On a thread: the calls queued to it so far, in order.
void runThreadCalls()
{
    std::deque<Call> calls;
    {
        std::lock_guard lock(otherQueuesLock);
        auto found = threadQueues().find(QThread::currentThread());
        if (found == threadQueues().end())
            return;
        calls.swap(found->second);
        threadQueues().erase(found);
    }
    for (Call &call : calls)
        if (call.context)
            call.fn();
}

// Takes the next call queued to a pool, on one of its threads.
class PoolCall : public QRunnable {
public:
    explicit PoolCall(QThreadPool *pool) : pool_(pool) {}
    void run() override
    {
        std::function<void()> fn;
        {
            std::lock_guard lock(otherQueuesLock);
            auto &calls = poolQueues()[pool_];
            if (calls.empty())
                return;
            fn = std::move(calls.front());
            calls.pop_front();
        }
        fn();
    }

private:
    QThreadPool *const pool_;
};

} // namespace

Q_COREAPP_STARTUP_FUNCTION(openMainQueue)

void dispatchTo(QObject *context, std::function<void()> fn)
{
    if (!context)
        return;
    {
        std::lock_guard lock(otherQueuesLock);
        threadQueues()[context->thread()].push_back(Call{QPointer<QObject>(context), std::move(fn)});
    }
    // Holds nothing: the calls are taken from the queue on that thread.
    QMetaObject::invokeMethod(context, [] { runThreadCalls(); }, Qt::QueuedConnection);
}

void dispatchToPool(std::function<void()> fn, QThreadPool *pool)
{
    if (!pool)
        pool = QThreadPool::globalInstance();
    auto *call = new PoolCall(pool);  // made before the queue's lock: ordered by it
    {
        std::lock_guard lock(otherQueuesLock);
        poolQueues()[pool].push_back(std::move(fn));
    }
    pool->start(call);
}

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
    if (!queue.waker) {
        lock.unlock();
        return;
    }
    queue.calls.push_back(std::move(fn));
    // Posted under the lock: the application cannot begin to end meanwhile.
    QCoreApplication::postEvent(queue.waker, new QEvent(kWake));
}

} // namespace platform
