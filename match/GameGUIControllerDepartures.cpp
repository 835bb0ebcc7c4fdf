// Match controller: players leaving the room, and the local player leaving the match.
#include <string>

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "online/PlayFabManager.h"
#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "rules/GameDiceController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"

namespace ludo {

void GameGUIController::onPlayerLeftRoom(const RealtimePlayer& player) {
    log("Player disconnected: " + player.nickName);
    const int index = GetPlayerPosition(player.nickName);
    if (index >= 0 && index < static_cast<int>(reachable_.size())) {
        reachable_[index] = false;
        gone_[index] = true;
        seatTakenOver(player.nickName, true);
        // His seat played by a stand-in: the departure lands where the stand-in says, after
        // the last move it made for him (see GameGUIControllerHeldSeats).
        if (seatLeavesWithStandIn(index)) return;
    }
    // A bot's id is never a room member's nick name.
    if (index >= 0 && !playerObjects[index]->isBot && ordered_) {
        pushDeparture(index);
        return;
    }
    departed(player.nickName);
}

void GameGUIController::pushDeparture(int index) {
    // After everything he sent, at his turn (see TurnOrderedEvents).
    const auto& nick = playerObjects[index]->id;
    TurnOrderedEvents::Item item;
    item.departure = true;
    item.event = RealtimeEvent{0, actorOf(nick), nick};
    ordered_->push(index, std::move(item));
    ordered_->pump();
}

void GameGUIController::departed(const std::string& nick) {
    afterBoard([this, nick] {
        const int index = GetPlayerPosition(nick);
        if (index >= 0 && !playerObjects[index]->isBot) setPlayerDisconnected(index);
        CheckPlayersIfShouldFinishGame();
    });
}

void GameGUIController::setPlayerDisconnected(int i) {
    if (i < 0 || i >= static_cast<int>(playerObjects.size())) return;
    --requiredToStart;
    if (FinishWindowActive) return;
    auto* frame = frameOf(i);
    const bool wasFinished = frame && frame->finished;
    const bool wasPlaying = isPlaying(i);
    // A second departure report for the same player changes nothing more.
    if (!wasFinished && !wasPlaying) return;
    if (!wasFinished) {
        --ActivePlayersInRoom;
        log("Active players: " + std::to_string(ActivePlayersInRoom));
    }
    if (frame) frame->PlayerLeftRoom();
    playerObjects[i]->isActive = false;
    if (i == currentPlayerIndex && ActivePlayersInRoom >= 2) {
        setCurrentPlayerIndex(i);
        if (AllPlayersReady) SetTurn();
    }
    auto& player = *playerObjects[i];
    if (player.dice) player.dice->gameObject().setActive(false);
    if (!wasFinished) {
        for (auto& pawn : player.pawns) {
            if (!pawn) continue;
            if (pawn->currentPosition >= 0 && pawn->currentPosition < static_cast<int>(pawn->path.size())) {
                if (auto& square = pawn->path[pawn->currentPosition]) square->RemovePawn(*pawn);
            }
            pawn->GoToInitPosition(false);
            pawn->gameObject().setActive(false);
        }
    }
}

void GameGUIController::askLeaveGame() {
    // Nothing is forfeited once placed, at the finish, or offline (no fee was charged).
    if (iFinished || FinishWindowActive || GameManager::Instance().offlineMode || !leaveDialog) {
        LeaveGame(false);
        return;
    }
    leaveDialog->setActive(true);
    leaveDialog->setAsLastSibling();
}

void GameGUIController::LeaveGame(bool finishWindow) {
    if (iFinished && !finishWindow) {
        ShowGameFinishWindow();
        return;
    }
    auto& prefs = device().preferences();
    // The device's own match counter (the menu's rate prompt reads it); it counts from 1.
    prefs.setInt("GamesPlayed", prefs.getInt("GamesPlayed", 1) + 1);
    engine().loadScene("MenuScene");
    if (auto* rt = realtime()) {
        rt->setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
        if (rt->isInRoom()) rt->leaveRoom();
    }
    auto& gm = GameManager::Instance();
    if (auto* online = gm.playfabManager.get()) online->roomOwner = false;
    gm.roomOwner = false;
    gm.resetAllData();
}

}  // namespace ludo
