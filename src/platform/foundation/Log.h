#pragma once

#include <QString>
#include <functional>

namespace platform {

// The system log: one line a call, to the error output. Tests may watch the lines.
class Log {
public:
    static void write(const QString &line);
    // A watcher sees every line written after it is set; pass nothing to remove it.
    static void setWatcher(std::function<void(const QString &line)> watcher);
};

} // namespace platform
