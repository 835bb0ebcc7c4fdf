// Gives a window its entrance and exit: "ShowScreen" plays each time the window becomes visible;
// HideScreen() plays "HideScreen", whose end hides the window, so it animates out before it goes.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Animator;

class WindowTransitionController : public Component {
public:
    Handle<Animator> animator;

    void onCreated() override;
    void onEnable() override;
    void HideScreen();
    void DisableGameObject();
};

}  // namespace ludo
