#include "platform/foundation/ProgramEnd.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

std::atomic<int> exitStatus{EXIT_FAILURE};

} // namespace

void setExitStatus(int status)
{
    exitStatus = status;
}

void endProcessNow()
{
    std::fflush(nullptr);
    std::_Exit(exitStatus.load());
}

} // namespace platform
