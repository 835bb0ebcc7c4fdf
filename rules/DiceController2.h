// Sits on a die's rolling animation: when the roll clip ends it hands over to the die.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class GameDiceController;

class DiceController2 : public Component {
public:
    static constexpr const char* kRollClip = "RollDiceAnimation";
    Handle<GameDiceController> mainDice;
    void FinishAnim();
    void onCreated() override;
};

}  // namespace ludo
