/*
 * Builds the player screen from whichever fields the input holds and presents it modally,
 * animated, over the calling screen; when the build lacks KELVORA_HAS_PLAYER, the call does
 * nothing.
 */
#include "screens/PlayerPresenting.h"

#include "platform/uikit/UIApplication.h"

#ifdef KELVORA_HAS_PLAYER
#include "player/MVLCMovieViewController.h"
#endif

void presentPlayer(platform::ViewController *from, const PlayerInput &input)
{
#ifdef KELVORA_HAS_PLAYER
    auto *player = new MVLCMovieViewController;
    // Every optional is passed on as it is, so fields the input leaves empty reach the player
    // empty.
    player->setVarlo(input.varlo);
    player->setActionInfo(input.actionInfo);
    player->setVideoInfo(input.videoInfo);
    player->setReqFlag(input.reqFlag);
    platform::UIApplication::presentModalViewController(from, player, true);
#else
    Q_UNUSED(from);
    Q_UNUSED(input);
#endif
}
