#pragma once

#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIWindow.h"

#include <QStringList>
#include <memory>

namespace testsupport {

// A screen as a tab shows it: the root of a bar-hidden navigation stack in the
// shown window. The stack owns the screen.
class ScreenWindow {
public:
    explicit ScreenWindow(platform::ViewController *root)
        : nav(std::make_unique<platform::NavigationController>(root)),
          window(std::make_unique<platform::UIWindow>(platform::UIWindow::mainScreenBounds()))
    {
        nav->setNavigationBarHidden(true);
        window->addSubviewOfController(nav.get());
        window->makeKeyAndVisible();
    }
    ~ScreenWindow()
    {
        nav.reset();
        window.reset();
    }

    std::unique_ptr<platform::NavigationController> nav;
    std::unique_ptr<platform::UIWindow> window;
};

// Answers every alert with its first button and keeps "title|message|buttons"
// of each, for the life of the object.
class AlertRecorder {
public:
    AlertRecorder()
    {
        platform::UIAlertView::setAnswerer([this](const platform::UIAlertView &alert) -> std::optional<int> {
            shown << alert.title() + QLatin1Char('|') + alert.message() + QLatin1Char('|')
                         + alert.buttonTitles().join(QLatin1Char(','));
            return 0;
        });
    }
    ~AlertRecorder() { platform::UIAlertView::setAnswerer(nullptr); }

    QStringList shown;
};

} // namespace testsupport
