#pragma once

// QProcess starts a child with vfork semantics (clone with CLONE_VM), which
// ThreadSanitizer takes for a fork and answers by rewriting its own state in
// the memory the child still shares with the parent: the parent then fails
// its checks. A child process modifier makes QProcess fork plainly. The
// suites start every child this way, so that they run the same under it.
#include <QProcess>

namespace testsupport {

inline void forkPlainly(QProcess &process)
{
    process.setChildProcessModifier([] {});
}

} // namespace testsupport
