/*
 * Starts the application, has the delegate build and show the window, and runs the event loop.
 * With --screenshot FILE, the window is rendered to that PNG after a delay (1500 ms unless
 * --screenshot-after is given). The program then quits with 0 on success and 1 on failure. The
 * loop's status is passed to the platform before main returns.
 */
#include "AppDelegate.h"

#include "platform/foundation/ProgramEnd.h"
#include "platform/uikit/Screenshot.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvora"));
    QApplication::setOrganizationName(QStringLiteral("kelvora"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kelvora camera-platform client"));
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Render the window to FILE (PNG) and quit."), QStringLiteral("FILE"));
    QCommandLineOption after(QStringLiteral("screenshot-after"),
                             QStringLiteral("Milliseconds to wait before the screenshot (default 1500)."),
                             QStringLiteral("MS"), QStringLiteral("1500"));
    parser.addOption(screenshot);
    parser.addOption(after);
    parser.process(app);

    AppDelegate delegate;
    delegate.application();

    if (parser.isSet(screenshot)) {
        const QString path = parser.value(screenshot);
        // A non-numeric delay converts to 0, so the shot comes on the loop's first turns.
        // Capturing the delegate by reference holds because it lives until main returns, after
        // exec ends.
        QTimer::singleShot(parser.value(after).toInt(), &app, [&delegate, path] {
            const bool ok = platform::saveScreenshot(delegate.window(), path);
            std::fprintf(stderr, ok ? "Screenshot written to %s\n" : "Could not write %s\n", qPrintable(path));
            QApplication::exit(ok ? 0 : 1);
        });
    }
    const int status = app.exec();
    platform::setExitStatus(status);
    return status;
}
