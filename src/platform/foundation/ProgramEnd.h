#pragma once

namespace platform {

// The status the program ends with, given by main once it is known (after
// the event loop has run, or the tests), before the application goes.
void setExitStatus(int status);

// Ends the process at once with the status given to setExitStatus, or
// EXIT_FAILURE when none was given, its output flushed: neither the
// application nor the process's libraries are torn down. For an end that
// cannot be ordered, such as a library call still drawing into a window when
// the window system is about to go.
[[noreturn]] void endProcessNow();

} // namespace platform
