#pragma once

namespace platform {

// The status the program ends with, given by main once it is known (after
// the event loop has run, or the tests), before the application goes.
void setExitStatus(int status);

// That status, or EXIT_FAILURE when none was given.
int exitStatus();

// Ends the process at once with the status, its output flushed: neither the
// application nor the process's libraries are torn down. For an end that
// cannot be ordered, such as a library call still running (drawing into a
// window, say) when what it uses is about to go.
[[noreturn]] void endProcessNow(int status);

} // namespace platform
