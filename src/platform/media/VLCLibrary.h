#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include <vlc/vlc.h>

namespace platform::media {

// The process's one libVLC instance, started on first use and kept for the
// rest of the process.
class VLCLibrary {
public:
    // The instance; nullptr when libVLC refused to start (see startError()).
    static libvlc_instance_t *sharedInstance();
    // Empty while the library runs; "libvlc failed to initialize" when it did not start.
    static QString startError();
    // The options the library starts with: "VLCParams" of the application's
    // property list, or the built-in defaults.
    static QStringList startOptions();
    static QStringList defaultOptions();
    // The text with the user information of every URL in it replaced by "***"
    // (what the library's log shows of a play address).
    static QString maskCredentials(const QString &text);

    // Whether sound can be played: a sound server or an ALSA card is there,
    // and no audio output has failed yet. Without one, players leave sound
    // out instead of retrying the output for every block of sound.
    static bool soundOutputUsable();
    // Called once, on a libVLC thread, when the first audio output fails.
    static void setSoundOutputFailedHandler(std::function<void()> handler);

    // The end of the program with a library call left running: the library's
    // messages no longer reach the client's log (or the sound handler), whose
    // parts go with the program's statics. Waits for a message being logged.
    static void stopLogging();
};

} // namespace platform::media
