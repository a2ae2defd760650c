#pragma once

#include "core/entity/Varlo.h"

#include <QList>
#include <QString>
#include <optional>

namespace platform {
class UISearchBar;
class ViewController;
}

// The screens a camera list opens besides the player (player/PlayerPresenting):
// the map of all its cameras over everything, and the search.
namespace camerascreens {

// Presents the map with the cameras (possibly none, or no list at all).
void showMap(platform::ViewController *from, const std::optional<QList<Varlo>> &varlos);

// Puts the keyboard away and pushes the search for the bar's text.
void showSearch(platform::ViewController *from, platform::UISearchBar *bar);

} // namespace camerascreens
