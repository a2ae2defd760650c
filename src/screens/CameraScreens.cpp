/*
 * Opens the screens a camera list leads to: the map, presented modally with animation and carrying
 * the given camera list as is, and the search results, pushed with the search bar's text as the
 * keyword after the bar gives up focus.
 */
#include "screens/CameraScreens.h"

#include "map/MyMapViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UISearchBar.h"
#include "screens/ScreenNavigation.h"
#include "screens/SearchResultView.h"

namespace camerascreens {

void showMap(platform::ViewController *from, const std::optional<QList<Varlo>> &varlos)
{
    auto *map = new MyMapViewController(QStringLiteral("MyMapViewController"));
    map->varloList = varlos;
    platform::UIApplication::presentModalViewController(from, map, true);
}

void showSearch(platform::ViewController *from, platform::UISearchBar *bar)
{
    bar->resignFirstResponder();
    auto *search = new SearchResultView(QStringLiteral("SearchResultView"));
    search->keyword = bar->text();
    pushScreen(from, search);
}

} // namespace camerascreens
