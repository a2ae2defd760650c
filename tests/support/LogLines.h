#pragma once

#include "platform/foundation/Log.h"

#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace testsupport {

// The lines written to the client's log, from any thread, while it lives.
class LogLines {
public:
    LogLines()
    {
        platform::Log::setWatcher([this](const QString &line) {
            std::lock_guard guard(mutex_);
            lines_ << line;
        });
    }
    ~LogLines() { platform::Log::setWatcher(nullptr); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    QStringList lines() const
    {
        std::lock_guard guard(mutex_);
        return lines_;
    }
    QString text() const { return lines().join(QLatin1Char('\n')); }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

// What the process writes to its error output (the console) while it lives.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        if (!file_.open())
            return;
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~ConsoleCapture() { restore(); }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    // Stops capturing and gives what was written.
    QString finish()
    {
        restore();
        file_.seek(0);
        return QString::fromUtf8(file_.readAll());
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

} // namespace testsupport
