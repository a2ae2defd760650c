#include "screens/CameraScreens.h"

#include "map/MyMapViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UISearchBar.h"
#include "screens/ScreenNavigation.h"
#include "screens/SearchResultView.h"

#ifdef KELVORA_HAS_PLAYER
#include "player/MVLCMovieViewController.h"
#endif

namespace camerascreens {

void showPlayer(platform::ViewController *from, const Varlo &varlo, const std::optional<QString> &reqFlag)
{
#ifdef KELVORA_HAS_PLAYER
    auto *player = new MVLCMovieViewController;
    player->setVarlo(varlo);
    player->setReqFlag(reqFlag);
    platform::UIApplication::presentModalViewController(from, player, true);
#else
    Q_UNUSED(from);
    Q_UNUSED(varlo);
    Q_UNUSED(reqFlag);
#endif
}

void showMap(platform::ViewController *from, const QList<Varlo> &varlos)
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
