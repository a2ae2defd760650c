#pragma once

#include "GTabBar.h"
#include "platform/mapkit/MapManager.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/UIWindow.h"

#include <QObject>
#include <QPointer>
#include <memory>

// Owns the window, the tab bar and the root navigation stack for the life of the
// process, and presents the player and the map over everything.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // The launch: builds the window hierarchy and shows it. Returns true.
    bool application();

    // The one delegate of the running application (set by the constructor).
    static AppDelegate *shared();

    // Presents the screen over everything (the root stack); installed at the
    // launch as the platform's presenter (UIApplication::presentModalViewController).
    void presentModalViewController(platform::ViewController *controller, bool animated);

    platform::UIWindow *window() const { return window_.get(); }
    GTabBar *tabView() const { return tabView_; }
    platform::NavigationController *navController() const { return navController_.get(); }
    static platform::MapManager *mapManager();

    // The platform's other application events: nothing to do, every setting is
    // written when it changes.
    void applicationWillResignActive() {}
    void applicationDidEnterBackground() {}
    void applicationWillEnterForeground() {}
    void applicationDidBecomeActive() {}
    void applicationWillTerminate() {}

private:
    void tabViewInit();

    std::unique_ptr<platform::UIWindow> window_;
    QPointer<GTabBar> tabView_;
    std::unique_ptr<platform::NavigationController> navController_;
};
