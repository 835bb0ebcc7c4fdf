// Match controller: the turn cycle, the turn timers and the turn event.
#include <string>

#include "config/EnumPhoton.h"
#include "config/GameManager.h"
#include "match/GameGUIController.h"
#include "match/MatchEvents.h"
#include "match/PlayerAvatarController.h"
#include "match/UpdatePlayerTimer.h"
#include "base/Log.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"

namespace ludo {

void GameGUIController::setCurrentPlayerIndex(int current) {
    const int n = static_cast<int>(playerObjects.size());
    if (n == 0) return;
    auto& gm = GameManager::Instance();
    // Callers only ask while another player still plays; the pass limit keeps a broken frame
    // from looping for ever.
    int k = current + 1;
    for (int tries = 0; tries < n; ++tries, ++k) {
        currentPlayerIndex = ((k % n) + n) % n;
        gm.currentPlayer = playerObjects[currentPlayerIndex];
        if (isPlaying(currentPlayerIndex)) return;
    }
}

void GameGUIController::SetTurn() {
    log("SET TURN CALLED");
    if (playerObjects.empty()) return;
    for (auto& p : playerObjects)
        if (p->dice) p->dice->EnableDiceShadow();
    auto& current = playerObjects[currentPlayerIndex];
    if (current->dice) current->dice->DisableDiceShadow();
    GameManager::Instance().currentPlayer = current;
    if (auto* rules = rules_.get()) rules->liftHomeLocksIfStuck([this](int i) { return isPlaying(i); });
    if (turnStartObserver) turnStartObserver(currentPlayerIndex);
    if (currentPlayerIndex < static_cast<int>(turnsStarted_.size())) ++turnsStarted_[currentPlayerIndex];
    ++turnsBegun_;
    if (current->id == myId && seatPlayedHere(currentPlayerIndex)) {
        SetMyTurn();
    } else if (current->isBot) {
        BotTurn();
    } else {
        SetOpponentTurn();
        // Our own seat played elsewhere keeps our die still; a seat played here for a cut-off
        // player starts its turn as a fresh one (its timer plays it).
        if (current->id == myId || seatPlayedHere(currentPlayerIndex))
            if (auto* game = GameManager::Instance().miniGame.get()) game->setOpponentTurn();
    }
    // A held event of this player may run now.
    if (ordered_) ordered_->pump();
    handBackSeats();
}

void GameGUIController::SetMyTurn() {
    if (auto* game = GameManager::Instance().miniGame.get()) game->setMyTurn();
    StartTimer();
}

void GameGUIController::SetOpponentTurn() {
    log("Opponent turn");
    if (oppoTurnSource) oppoTurnSource->play();
    StartTimer();
}

void GameGUIController::BotTurn() {
    if (oppoTurnSource) oppoTurnSource->play();
    log("Bot Turn");
    StartTimer();
    if (auto* game = GameManager::Instance().miniGame.get()) game->BotTurn(true);
}

void GameGUIController::StartTimer() {
    for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i) {
        auto* t = timerOf(i);
        if (t) t->gameObject().setActive(i == currentPlayerIndex);
    }
}

void GameGUIController::PauseTimers() {
    if (auto* t = timerOf(currentPlayerIndex)) t->Pause();
}

void GameGUIController::restartTimer() {
    if (auto* t = timerOf(currentPlayerIndex)) t->restartTimer();
}

void GameGUIController::StopTimers() {
    for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i)
        if (auto* t = timerOf(i)) t->gameObject().setActive(false);
}

void GameGUIController::playMyTurnSound() {
    if (myTurnSource) myTurnSource->play();
}

void GameGUIController::SendFinishTurn() {
    if (FinishWindowActive || ActivePlayersInRoom < 2) return;
    if (playerObjects.empty()) return;
    if (playerObjects[currentPlayerIndex]->isBot) {
        BotDelay();
        return;
    }
    // Our own turn, or one played here for a cut-off player; any other turn is not ours to end.
    const int seat = currentPlayerIndex;
    if (!seatPlayedHere(seat)) {
        log("Turn " + std::to_string(seat) + " is not played here");
        return;
    }
    raise(code(EnumPhoton::NextPlayerTurn), events::encodeNextPlayerTurn(seat));
    log("PLAYER BEFORE: " + std::to_string(currentPlayerIndex));
    setCurrentPlayerIndex(seat);
    log("PLAYER AFTER: " + std::to_string(currentPlayerIndex) +
        " isbot: " + (playerObjects[currentPlayerIndex]->isBot ? "True" : "False"));
    SetTurn();
    if (auto* game = GameManager::Instance().miniGame.get()) game->setOpponentTurn();
}

void GameGUIController::BotDelay() {
    if (FinishWindowActive) return;
    setCurrentPlayerIndex(currentPlayerIndex);
    SetTurn();
}

void GameGUIController::handleNextPlayerTurn(const RealtimeEvent& event) {
    auto index = events::parseNextPlayerTurn(event.payload);
    if (!index || *index < 0 || *index >= static_cast<int>(playerObjects.size())) {
        log("Ignored event 172: bad payload");
        return;
    }
    const auto& player = playerObjects[*index];
    if (player->isBot || senderNick(event.sender) != player->id) {
        log("Ignored event 172: sender is not player " + std::to_string(*index));
        return;
    }
    // A player who has just placed ends his finishing turn with this very event (it follows his
    // FinishedGame), so only a player who left is refused here.
    auto* frame = frameOf(*index);
    const bool gone = !frame || (!frame->Active && !frame->finished);
    if (gone || currentPlayerIndex != *index || FinishWindowActive) {
        log("Ignored event 172: turn " + std::to_string(*index) + " is not running");
        return;
    }
    setCurrentPlayerIndex(*index);
    SetTurn();
}

}  // namespace ludo
