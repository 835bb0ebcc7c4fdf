// Dice: rolls, faces, and the cues of a turn.
#include "rules/GameDiceController.h"

#include "config/EnumPhoton.h"
#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "platform/DeviceServices.h"
#include "base/Log.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "rules/DiceController2.h"
#include "rules/IGameGUIController.h"
#include "rules/LudoGameController.h"
#include "rules/MovePayloads.h"

namespace ludo {

void GameDiceController::findController() {
    if (controller) return;
    GameObject* holder = LudoController.get();
    if (!holder) holder = engine().find("GameSpecific", true);
    if (holder)
        if (auto* c = holder->getComponent<LudoGameController>()) controller = Handle<LudoGameController>(c);
}

void GameDiceController::start() {
    if (!button)
        if (auto* b = gameObject().getComponent<Button>()) button = Handle<Button>(b);
    findController();
    if (button) {
        button->setInteractable(false);
        if (!clickListener_) clickListener_ = button->addClickListener([this] { RollDice(); });
    }
}

bool GameDiceController::rollsHere() {
    findController();
    auto* gui = controller ? controller->gUIController() : nullptr;
    auto& current = GameManager::Instance().currentPlayer;
    // Only the die of the player whose turn it is can be played by anyone else than its owner.
    if (!gui || !current || current->dice.get() != this) return isMyDice;
    return gui->playsSeatHere(gui->GetCurrentPlayerIndex(), isMyDice);
}

void GameDiceController::RollDice() {
    if (!rollsHere() || awaitingDraw_) return;
    findController();
    if (!controller) return;
    controller->nextShotPossible = false;
    auto* gui = controller->gUIController();
    if (gui) gui->PauseTimers();
    if (button) button->setInteractable(false);
    setShown(arrowObject, false);
    log("Roll Dice");
    if (ICheckedDice* checked = controller->checkedDice()) {
        // One round trip: the service answers the whole room, and the value is then announced
        // as any roll, so devices that check see the answer before the roll. Meanwhile the
        // pawns lit for the value before (the turn timer rolls again when a player waits too
        // long) no longer count: a press on one would move by a value this roll replaces.
        awaitingDraw_ = true;
        controller->Unhighlight();
        Handle<GameDiceController> self(this);
        checked->requestRoll([self](int value) {
            if (!self) return;
            self->awaitingDraw_ = false;
            self->rollDecided(value);
            auto then = std::move(self->afterDraw_);
            self->afterDraw_.clear();
            for (auto& fn : then) fn();
        });
        return;
    }
    rollDecided(engine().random().rangeInclusive(1, 6));
}

void GameDiceController::rollDecided(int value) {
    findController();
    if (!controller) return;
    auto* gui = controller->gUIController();
    RollDiceStart(value);
    controller->raiseEvent(code(EnumGame::DiceRoll),
                           formatDiceRoll(value, gui ? gui->GetCurrentPlayerIndex() : 0));
    log("Value: " + std::to_string(value));
}

void GameDiceController::whenRollStarts(std::function<void()> then) {
    if (!then) return;
    if (!awaitingDraw_) {
        then();
        return;
    }
    afterDraw_.push_back(std::move(then));
}

void GameDiceController::RollDiceBot(int value) {
    findController();
    if (controller) {
        controller->nextShotPossible = false;
        if (auto* gui = controller->gUIController()) gui->PauseTimers();
    }
    log("Roll Dice bot");
    steps = value;
    RollDiceStart(value);
}

void GameDiceController::RollDiceStart(int value) {
    // A schedule value outside the die is folded onto it the same way on every device.
    if (value < 1 || value > 6) {
        log("Die value out of range: " + std::to_string(value));
        value = ((value % 6) + 6) % 6 + 1;
    }
    if (auto* audio = gameObject().getComponent<AudioSource>()) audio->play();
    steps = value;
    setShown(diceValueObject, false);
    Animator* animator = nullptr;
    if (diceAnim) {
        diceAnim->setActive(true);
        animator = diceAnim->getComponent<Animator>();
    }
    if (animator && animator->hasClip(DiceController2::kRollClip)) {
        animator->play(DiceController2::kRollClip);
    } else {
        // Without a roll animation the value shows at once.
        SetDiceValue();
    }
}

void GameDiceController::SetDiceValue() {
    log("Set dice value called");
    if (diceValueObject) {
        if (auto* image = diceValueObject->getComponent<Image>())
            image->setPicture(diceValueSprites[static_cast<std::size_t>(steps - 1)]);
        diceValueObject->setActive(true);
    }
    setShown(diceAnim, false);
    findController();
    if (!controller) return;
    if (controller->diceShownObserver) controller->diceShownObserver(player, steps);
    if (auto* gui = controller->gUIController()) gui->restartTimer();
    // A bot's roll is judged on every device, but only the roll of the bot whose turn it is.
    auto& current = GameManager::Instance().currentPlayer;
    const bool botsDie = GameManager::Instance().currentPlayerIsBot() && current->dice.get() == this;
    if (botsDie || rollsHere()) controller->HighlightPawnsToMove(player, steps);
}

void GameDiceController::EnableShot() {
    if (GameManager::Instance().currentPlayerIsBot()) {
        if (auto* game = GameManager::Instance().miniGame.get()) game->BotTurn(false);
        setShown(notInteractable, false);
        return;
    }
    if (!isMyDice) {
        // A cut-off player's die played here: his turn timer rolls it, nobody presses it.
        setShown(notInteractable, false);
        return;
    }
    if (device().preferences().getInt(StaticStrings::VibrationsKey, 0) == 0) {
        log("Vibrate");
        if (auto* vibration = device().service<IVibration>()) vibration->vibrate();
    } else {
        log("Vibrations OFF");
    }
    findController();
    if (controller)
        if (auto* gui = controller->gUIController()) gui->playMyTurnSound();
    setShown(notInteractable, false);
    if (button) button->setInteractable(true);
    setShown(arrowObject, true);
}

void GameDiceController::DisableShot() {
    setShown(notInteractable, true);
    if (button) button->setInteractable(false);
    setShown(arrowObject, false);
}

void GameDiceController::EnableDiceShadow() { setShown(notInteractable, true); }
void GameDiceController::DisableDiceShadow() { setShown(notInteractable, false); }

}  // namespace ludo
