// A player who presses for you, for demos and window checks: guest login on the login screen,
// a quick match from the menu (bots fill the table), then the own die and the first movable pawn
// in the match, a little slower than a person would, and back to the menu after a finish. It
// lives on a kept object.
#pragma once

#include "platform/engine/Component.h"

namespace ludo {

class Engine;

class Autopilot : public Component {
public:
    void start() override;

    static void installIn(Engine& engine);

private:
    void act();
    bool askedLogin_ = false;
    bool askedMatch_ = false;
    float configOpenedAt_ = -1;
    float finishedAt_ = -1;
};

}  // namespace ludo
