// One seat's die: the local roll (drawn by the service when the match plays checked dice, else
// here, and sent to the others), a bot's roll from the
// schedule, a replayed roll, the face shown when the roll ends, and the cues that a turn began
// (arrow, button, vibration, turn sound) or that the die is inactive (its cover).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Button;
class GameObject;
class LudoGameController;

class GameDiceController : public Component {
public:
    std::array<std::string, 6> diceValueSprites;  // picture names for the values 1 to 6
    Handle<GameObject> diceValueObject;
    Handle<GameObject> diceAnim;
    Handle<GameObject> arrowObject;
    Handle<GameObject> notInteractable;
    Handle<Button> button;
    bool isMyDice = false;
    Handle<GameObject> LudoController;
    Handle<LudoGameController> controller;
    int steps = 1;
    int player = 1;

    void RollDice();
    void RollDiceBot(int value);
    void RollDiceStart(int steps);
    void SetDiceValue();
    void EnableShot();
    void DisableShot();
    void EnableDiceShadow();
    void DisableDiceShadow();
    // Runs `then` once the roll just asked for has its value and its animation has started: at
    // once, unless the value is still on its way from the service. What acts on a roll's outcome
    // (the turn timer moving a pawn a second after it rolled) counts from there.
    void whenRollStarts(std::function<void()> then);

    void start() override;

private:
    void findController();
    // Whether this device rolls this die now: the local die in the local player's turn, or the
    // die of a cut-off player whose seat this device plays for him.
    bool rollsHere();
    // Shows and announces a value decided for the local player's roll.
    void rollDecided(int value);
    bool awaitingDraw_ = false;
    std::vector<std::function<void()>> afterDraw_;
    int clickListener_ = 0;
};

}  // namespace ludo
