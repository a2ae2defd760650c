#pragma once

#include <functional>

class QObject;
class QThreadPool;

namespace platform {

// Runs the function on the main thread's event loop, after the events already
// queued there. Safe from any thread, and never waits but for a lock held
// only while a call is posted. Once the application has begun to end (or
// before there is one) the function is dropped, on the calling thread.
void dispatchToMain(std::function<void()> fn);

// Runs the function on the thread `context` lives on (one with an event
// loop), after the calls already queued there; dropped if the context has
// gone by then. Safe from any thread.
void dispatchTo(QObject *context, std::function<void()> fn);

// Runs the function on one of the pool's threads (Qt's global pool unless
// another is given), in the order queued to that pool.
void dispatchToPool(std::function<void()> fn, QThreadPool *pool = nullptr);

// All three hand a call to another thread the same way: the call waits in a
// queue of ours, under a lock ThreadSanitizer sees, and Qt only carries a
// wake-up that holds nothing of ours. Qt's own queues wait on futexes, which
// ThreadSanitizer does not see: what the caller had set up would look to it
// like a race with the thread that reads it.

// Whether the caller is the thread the application was made on.
bool isMainThread();

} // namespace platform
