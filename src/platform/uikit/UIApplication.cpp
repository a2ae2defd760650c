/*
 * Routes application-wide services (opening web URLs, ending the process, presenting a modal
 * screen and hiding the tab bar) through handlers that can be installed at run time, and falls
 * back to Qt defaults when none is set. Each handler lives in a function-local static
 * std::function, so a setter replaces it for every later call, and an empty function brings back
 * the default. openURL filters the URL before either path. terminate exits from the event loop
 * after waiting for background tasks. presentModalViewController walks up the QObject parents to
 * the outermost ViewController.
 */
#include "platform/uikit/UIApplication.h"

#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/ViewController.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>

namespace platform {

namespace {
// The static is created on first use, so the handler exists even before any setter has run; while
// it is empty, callers take their default path.
std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> f;
    return f;
}
std::function<void(int)> &terminator()
{
    static std::function<void(int)> f;
    return f;
}
std::function<void(ViewController *, bool)> &presenter()
{
    static std::function<void(ViewController *, bool)> f;
    return f;
}
std::function<void(bool)> &tabBarHider()
{
    static std::function<void(bool)> f;
    return f;
}
// Milliseconds that terminate gives ProgressHUD::waitForTasks before exiting.
constexpr int kWorkerGraceMs = 5000;
} // namespace

bool UIApplication::openURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return false;
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void UIApplication::terminate(int status)
{
    if (terminator()) {
        terminator()(status);
        return;
    }
    // A zero-delay single shot makes the wait and the exit run from the event loop after the
    // current call has returned, not inside it.
    QTimer::singleShot(0, [status] {
        ProgressHUD::waitForTasks(kWorkerGraceMs);
        QCoreApplication::exit(status);
    });
}

void UIApplication::presentModalViewController(ViewController *from, ViewController *controller, bool animated)
{
    if (!controller)
        return;
    if (presenter()) {
        presenter()(controller, animated);
        return;
    }
    // outermost starts at from and is overwritten by each ViewController ancestor in turn, so the
    // highest one wins: a screen inside a tab inside a root screen presents over the root.
    ViewController *outermost = from;
    for (QObject *o = from ? from->parent() : nullptr; o; o = o->parent())
        if (auto *vc = qobject_cast<ViewController *>(o))
            outermost = vc;
    // With no from and no presenter, the controller is deleted instead of being shown.
    if (outermost)
        outermost->presentModalViewController(controller, animated);
    else
        delete controller;
}

void UIApplication::setTabBarHidden(bool hidden)
{
    // Without a hider, this does nothing.
    if (tabBarHider())
        tabBarHider()(hidden);
}

void UIApplication::setTabBarHider(std::function<void(bool)> f)
{
    tabBarHider() = std::move(f);
}

void UIApplication::setURLOpener(std::function<bool(const QUrl &)> f)
{
    opener() = std::move(f);
}

void UIApplication::setTerminator(std::function<void(int)> f)
{
    terminator() = std::move(f);
}

void UIApplication::setRootPresenter(std::function<void(ViewController *, bool)> f)
{
    presenter() = std::move(f);
}

} // namespace platform
