/*
 * Holds the exit status in an atomic so any thread may set or read it, and ends the process
 * without teardown.
 */
#include "platform/foundation/ProgramEnd.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

std::atomic<int> givenStatus{EXIT_FAILURE};

} // namespace

void setExitStatus(int status)
{
    givenStatus = status;
}

int exitStatus()
{
    return givenStatus.load();
}

void endProcessNow(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace platform
