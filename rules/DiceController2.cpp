// End of the roll animation.
#include "rules/DiceController2.h"

#include "platform/engine/Animator.h"
#include "platform/engine/GameObject.h"
#include "rules/GameDiceController.h"

namespace ludo {

// Listens for the end of clips on its own object's Animator and passes only the roll clip's end on
// to the die.
void DiceController2::onCreated() {
    if (auto* animator = gameObject().getComponent<Animator>()) {
        animator->addEndListener([this](const std::string& clip) {
            if (clip == kRollClip) FinishAnim();
        });
    }
}

// Without a linked die, the clip's end does nothing.
void DiceController2::FinishAnim() {
    if (mainDice) mainDice->SetDiceValue();
}

}  // namespace ludo
