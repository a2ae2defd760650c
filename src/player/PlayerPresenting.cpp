/*
 * Builds the player screen for an input and presents it, animated. The camera may first go into
 * the history; then the maker installed by tests is used, or else the live player is made and
 * filled from the input. The screen goes over the calling screen or through the application's
 * presenter.
 */
#include "player/PlayerPresenting.h"

#include "core/manager/CoreManager.h"
#include "platform/uikit/UIApplication.h"
#include "player/MVLCMovieViewController.h"

namespace {

PlayerMaker &playerMaker()
{
    static PlayerMaker maker;
    return maker;
}

platform::ViewController *livePlayer(const PlayerInput &input)
{
    auto *player = new MVLCMovieViewController;
    player->setVarlo(input.varlo);
    player->setActionInfo(input.actionInfo);
    player->setVideoInfo(input.videoInfo);
    player->setReqFlag(input.reqFlag);
    player->setLogingFlag(input.logingFlag);
    player->setAreaCode(input.areaCode);
    return player;
}

} // namespace

void presentPlayer(platform::ViewController *from, const PlayerInput &input, PlayerOver over)
{
    PlayerInput shown = input;
    // The store fills the fields it never keeps unset, and the player is given
    // the camera as the history holds it.
    if (shown.varlo && shown.addsToHistory)
        CoreManager::addHistoryVarlo(*shown.varlo);
    // Once set, the test maker replaces the live player for every input.
    platform::ViewController *player = playerMaker() ? playerMaker()(shown) : livePlayer(shown);
    if (!player)
        return;
    // Screen without a from screen falls back to the application's presenter.
    if (over == PlayerOver::Screen && from)
        from->presentModalViewController(player, true);
    else
        platform::UIApplication::presentModalViewController(from, player, true);
}

void setPlayerMaker(PlayerMaker maker)
{
    playerMaker() = std::move(maker);
}
