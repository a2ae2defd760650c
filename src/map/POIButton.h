#pragma once

#include "core/entity/Varlo.h"
#include "platform/uikit/UIButton.h"

#include <optional>

// The callout button of a camera pin; it carries the camera it opens, which
// changes when the pin's view is reused for another camera.
class POIButton : public platform::UIButton {
    Q_OBJECT
public:
    using platform::UIButton::UIButton;
    std::optional<Varlo> varlo;
};
