#pragma once

#include "core/entity/Varlo.h"

#include <QList>
#include <QString>
#include <optional>

namespace platform {
class UISearchBar;
class ViewController;
}

// The screens a camera list opens over everything: the live player for one of
// its cameras, and the map of all of them.
namespace camerascreens {

// Presents the player for the camera; reqFlag is the request origin ("3" for
// search results), none for an ordinary list.
void showPlayer(platform::ViewController *from, const Varlo &varlo, const std::optional<QString> &reqFlag);

// Presents the map with the cameras (possibly none).
void showMap(platform::ViewController *from, const QList<Varlo> &varlos);

// Puts the keyboard away and pushes the search for the bar's text.
void showSearch(platform::ViewController *from, platform::UISearchBar *bar);

} // namespace camerascreens
