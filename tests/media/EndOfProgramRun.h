#pragma once

// Runs end_of_program_child with one case, and tells how its process ended.
#include "support/TempDocuments.h"

#include <QProcess>
#include <QStringList>

namespace mediatest {

struct ChildEnd {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString output;
};

inline ChildEnd runEndOfProgramChild(const char *name, const QString &url)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QString::fromLatin1(name)};
    if (!url.isEmpty())
        arguments << url;
    child.start(QStringLiteral(KELVORA_END_OF_PROGRAM_CHILD), arguments);
    ChildEnd end;
    if (!child.waitForStarted())
        return end;
    // A hang guard only: a process that has not ended by then never will.
    end.ended = child.waitForFinished(testsupport::kWaitLimitMs);
    if (!end.ended) {
        child.kill();
        child.waitForFinished();
    }
    end.status = child.exitStatus();
    end.code = child.exitCode();
    end.output = QString::fromLocal8Bit(child.readAll());
    return end;
}

} // namespace mediatest
