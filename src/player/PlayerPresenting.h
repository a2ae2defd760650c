#pragma once

#include "core/entity/ActionInfo.h"
#include "core/entity/Varlo.h"
#include "core/entity/VideoInfo.h"

#include <QString>

#include <functional>
#include <optional>

namespace platform {
class ViewController;
} // namespace platform

// What the player is given to play: a camera, an event that stands for one
// camera, or a recorded video.
struct PlayerInput {
    std::optional<Varlo> varlo;
    std::optional<ActionInfo> actionInfo;
    std::optional<VideoInfo> videoInfo;
    // Request origin ("3" for search results, "2" for the member's list), none
    // for an ordinary list.
    std::optional<QString> reqFlag = std::nullopt;
    // The member's camera list: played as the member's, in the member's city.
    bool logingFlag = false;
    std::optional<QString> areaCode = std::nullopt;
    // The camera goes into the history (the home screen's 最近) as it opens;
    // search results and the member's own list stay out of it.
    bool addsToHistory = true;
};

// Where the player goes: over everything (the application's presenter), or over
// the screen it is opened from, for a screen that is itself presented over
// everything (the map).
enum class PlayerOver { Everything, Screen };

// The one way a screen opens the player: writes the camera into the history
// when the input says so, makes the player for the input and presents it,
// animated.
void presentPlayer(platform::ViewController *from, const PlayerInput &input, PlayerOver over = PlayerOver::Everything);

// For tests: who makes the screen presented for an input (nothing is presented
// when it returns none). Empty restores the live player.
using PlayerMaker = std::function<platform::ViewController *(const PlayerInput &input)>;
void setPlayerMaker(PlayerMaker maker);
