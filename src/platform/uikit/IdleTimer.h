#pragma once

namespace platform {

// The application's idle timer: while it is disabled the screen must not dim
// or lock. On a desktop with a freedesktop screen saver (org.freedesktop.
// ScreenSaver on the session bus) the saver is inhibited for that time;
// elsewhere only the state is kept. Main thread only.
class IdleTimer {
public:
    static bool isDisabled();
    static void setDisabled(bool disabled);

    // Whether the desktop's screen saver is held off right now (for tests and logs).
    static bool isScreenSaverInhibited();
};

} // namespace platform
