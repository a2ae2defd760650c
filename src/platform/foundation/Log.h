#pragma once

#include <QString>
#include <functional>

namespace platform {

// The system log: one line a call, to the error output. Tests may watch the lines.
class Log {
public:
    static void write(const QString &line);
    // A line below the default level: watchers see it, the error output only
    // when asked for (the Qt logging rule "kelvora.debug.debug=true"), so a
    // console is not filled with what repeats every few seconds.
    static void debug(const QString &line);
    // A watcher sees every line written after it is set; pass nothing to remove it.
    static void setWatcher(std::function<void(const QString &line)> watcher);

private:
    static void writeLine(const QString &line, bool print);
};

} // namespace platform
