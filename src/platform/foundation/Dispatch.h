#pragma once

#include <functional>

namespace platform {

// Runs the function on the main thread's event loop, after the events already
// queued there. Safe from any thread; needs a running Q(Core)Application.
void dispatchToMain(std::function<void()> fn);

// Runs the function on the main thread and waits for it (runs it at once when
// called on the main thread).
void dispatchToMainAndWait(std::function<void()> fn);

bool isMainThread();

} // namespace platform
