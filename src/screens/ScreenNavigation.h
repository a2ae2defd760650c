#pragma once

namespace platform {
class UITableView;
class ViewController;
} // namespace platform

// What the pushed screens and the tab screens do alike with their stack and
// their one table.

// Pushes the screen onto the stack of `from`, animated; without a stack the
// screen is dropped.
void pushScreen(platform::ViewController *from, platform::ViewController *screen);
// Pops the screen's stack one screen, animated.
void popScreen(platform::ViewController *screen);
// The table of the screen's interface file named `name`, with the screen as its
// data source and delegate, loaded; nullptr when the file has none.
platform::UITableView *takeTable(platform::ViewController *screen, const char *name);
