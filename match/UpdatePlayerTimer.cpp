// Per-seat turn timer.
#include "match/UpdatePlayerTimer.h"

#include <string>

#include "config/GameManager.h"
#include "match/GameGUIController.h"
#include "base/Log.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "rules/GameDiceController.h"
#include "rules/LudoPawnController.h"

namespace ludo {

float UpdatePlayerTimer::fill() const { return timer ? timer->fillAmount() : 1.0f; }

void UpdatePlayerTimer::Pause() {
    setPaused(true);
    stopWarning();
}

// Paused is idle: a paused timer has nothing to do per frame, so the engine skips it until it
// runs again.
void UpdatePlayerTimer::setPaused(bool paused) { setIdle(paused); }

void UpdatePlayerTimer::restartTimer() {
    if (timer) timer->setFillAmount(1);
    setPaused(false);
}

void UpdatePlayerTimer::SetPawnToMove() {
    // The turn may have passed, or the seat changed hands, in the second since the roll.
    if (GUIController && !dieToRoll()) return;
    for (std::size_t i = 0; i < pawns.size(); ++i) {
        auto& pawn = pawns[i];
        if (pawn && pawn->isHighlighted()) {
            log("Can Move " + std::to_string(i));
            pawn->MakeMove();
            return;
        }
    }
}

void UpdatePlayerTimer::onEnable() {
    if (!timer) timer = gameObject().getComponent<Image>();
    // Both live as long as the device, longer than any of its components.
    game_ = &GameManager::Instance();
    engine_ = &engine();
    if (!rememberedPawns_) {
        // The timer belongs to the seat whose turn is starting: the shared current player.
        if (game_->currentPlayer) {
            pawns = game_->currentPlayer->pawns;
            rememberedPawns_ = true;
        }
    }
}

void UpdatePlayerTimer::onDisable() {
    if (timer) timer->setFillAmount(1);
    setPaused(false);
    stopWarning();
}

void UpdatePlayerTimer::update() {
    if (paused()) return;
    Image* ring = timer.get();
    if (!ring) return;
    // Every frame of the match: the device's record and engine as kept when enabled.
    playerTime = game_->playerTime;
    if (playerTime <= 0) return;
    const float before = ring->fillAmount();
    ring->setFillAmount(before - engine_->deltaTime() / playerTime);
    const float now = ring->fillAmount();
    if (now < kLowTime) {
        if (!timeSoundsStarted) {
            if (!audioSources.empty() && audioSources[0]) audioSources[0]->play();
            timeSoundsStarted = true;
        }
        if (auto* die = dieToRoll()) {
            // Rolling pauses this timer, so this happens once per low-time moment. It also
            // rerolls when a value is showing and no pawn was pressed: the new value counts.
            die->RollDice();
            // A die that could not roll must not be asked again on every frame.
            if (!paused()) Pause();
            // The second counts from the roll's start: a value the service draws arrives a
            // round trip later, and until then the lit pawns are those of the roll before.
            Handle<UpdatePlayerTimer> self(this);
            die->whenRollStarts([self] {
                if (self) self->schedule("SetPawnToMove", 1.0f, [t = self.get()] { t->SetPawnToMove(); });
            });
        }
    }
    if (now <= 0 && before > 0) {
        log("TIME 0");
        stopWarning();
        if (GUIController ? dieToRoll() != nullptr : myTimer) {
            log("Timer call finish turn");
            if (GUIController) GUIController->SendFinishTurn();
        }
    }
}

GameDiceController* UpdatePlayerTimer::dieToRoll() const {
    // The match controller knows which seat this device plays now: its own, unless the
    // connection is cut, and a cut-off player's seat that it plays for him.
    if (GUIController) return GUIController->dieToPlay(*this);
    return gameDiceController.get();
}

void UpdatePlayerTimer::stopWarning() {
    if (!audioSources.empty() && audioSources[0]) audioSources[0]->stop();
}

}  // namespace ludo
