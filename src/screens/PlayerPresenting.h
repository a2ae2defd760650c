#pragma once

#include "core/entity/ActionInfo.h"
#include "core/entity/Varlo.h"
#include "core/entity/VideoInfo.h"

#include <QString>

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
    // Request origin ("3" for search results), none for an ordinary list.
    std::optional<QString> reqFlag = std::nullopt;
};

// Makes the live player for the input and presents it over everything,
// animated. Without the player's library in the build nothing is presented.
void presentPlayer(platform::ViewController *from, const PlayerInput &input);
