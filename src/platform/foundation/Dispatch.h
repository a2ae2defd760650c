#pragma once

#include <functional>

namespace platform {

// Runs the function on the main thread's event loop, after the events already
// queued there. Safe from any thread, and never waits but for a lock held
// only while a call is posted. Once the application has begun to end (or
// before there is one) the function is dropped, on the calling thread.
void dispatchToMain(std::function<void()> fn);

// Whether the caller is the thread the application was made on.
bool isMainThread();

} // namespace platform
