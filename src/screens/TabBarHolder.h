#pragma once

namespace platform {
class ViewController;
}

// The tab bar belongs to the application above the screens; a screen that
// covers the whole window (the member screens) hides its holder, found in the
// window that holds the screen's navigation stack. Nothing happens outside the
// tab bar.
void setTabBarHolderHidden(platform::ViewController *screen, bool hidden);
