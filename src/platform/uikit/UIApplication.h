#pragma once

#include <QUrl>
#include <functional>

namespace platform {

class ViewController;

// The application object's services to screens: opening a URL with the
// system, ending the process, and presenting a screen over everything.
class UIApplication {
public:
    // Hands the URL to the system (the desktop's browser). Only http and https
    // URLs are opened; false for anything else or when the system declines.
    static bool openURL(const QUrl &url);

    // Ends the process with the status, through the event loop once running
    // background tasks have returned (at most a few seconds), so settings and
    // files are left whole.
    static void terminate(int status);

    // Presents the screen over everything: through the presenter the
    // application has set, else over the outermost screen that holds `from`.
    static void presentModalViewController(ViewController *from, ViewController *controller, bool animated);

    // Hides or shows the application's tab bar (screens that take the whole
    // screen hide it while they are shown); nothing without a tab bar.
    static void setTabBarHidden(bool hidden);
    static void setTabBarHider(std::function<void(bool hidden)> hider);

    // For the application and for tests: who opens URLs, who ends the
    // process, who presents over everything. Empty restores the default.
    static void setURLOpener(std::function<bool(const QUrl &)> opener);
    static void setTerminator(std::function<void(int status)> terminator);
    static void setRootPresenter(std::function<void(ViewController *, bool animated)> presenter);
};

} // namespace platform
