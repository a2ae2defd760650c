#pragma once

#include <functional>

class QObject;
class QString;

namespace platform {

// An object living on a thread of its own, for work queued to that thread.
// When the application ends, `beforeQuit` runs (on the main thread) and the
// thread is then ended, waited for up to 2 s; the object, and what it owns,
// goes with the thread. `context` is the object to move there (one that
// handles events of its own), else a plain QObject.
QObject *startWorkerContext(const QString &threadName, std::function<void()> beforeQuit = {},
                            QObject *context = nullptr);

} // namespace platform
