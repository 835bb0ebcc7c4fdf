// Match controller: the event handler and the turn-ordered release of each person's events.
#include <string>

#include "config/EnumPhoton.h"
#include "match/GameGUIController.h"
#include "match/MatchEvents.h"
#include "match/PlayerAvatarController.h"
#include "rules/LudoGameController.h"
#include "base/Log.h"

namespace ludo {

void GameGUIController::OnEvent(const RealtimeEvent& event) {
    log("Received event: " + std::to_string(event.code));
    if (events::isTurnEvent(event.code)) {
        // Held in the queue of the seat it speaks for, once its sender is found to play that
        // seat now; an event that names no seat waits in its sender's queue, and one from
        // nobody in the match goes straight to its handler, which refuses it.
        RealtimeEvent e = event;
        int player = seatOfTurnEvent(e);
        if (player < 0 || player >= static_cast<int>(playerObjects.size()) || playerObjects[player]->isBot) {
            player = GetPlayerPosition(senderNick(e.sender));
        } else {
            if (!acceptTurnEvent(player, e)) return;
            // A roll of a seat its sender plays is checked against the service's draw as it
            // arrives, where the room's order pairs each roll with its draw; once held back for
            // its turn, it no longer is. A stand-in's roll keeps its sender, whose draw it is.
            if (e.code == code(EnumGame::DiceRoll) && rules_ && !rules_->acceptDrawnRoll(e)) return;
        }
        if (ordered_ && player >= 0 && !playerObjects[player]->isBot) {
            TurnOrderedEvents::Item item;
            item.event = e;
            item.standIn = senderNick(e.sender) != playerObjects[player]->id;
            ordered_->push(player, std::move(item));
            ordered_->pump();
        } else {
            dispatchNow(e);
        }
        return;
    }
    if (event.code == events::kSeatReturnedCode) {
        handleSeatReturned(event);
        return;
    }
    if (event.code == events::kSeatDepartedCode) {
        handleSeatDeparted(event);
        return;
    }
    switch (event.code) {
        case code(EnumPhoton::SendChatMessage): handleChat(event, false); break;
        case code(EnumPhoton::SendChatEmojiMessage): handleChat(event, true); break;
        case code(EnumPhoton::AddFriend): handleAddFriend(event); break;
        default: break;
    }
}

void GameGUIController::dispatchNow(const RealtimeEvent& event) {
    switch (event.code) {
        case code(EnumGame::DiceRoll):
        case code(EnumGame::PawnMove):
            if (rulesHandler_) rulesHandler_(event);
            break;
        case code(EnumPhoton::NextPlayerTurn):
            afterBoard([this, event] { handleNextPlayerTurn(event); });
            break;
        case code(EnumPhoton::FinishedGame):
            afterBoard([this, event] { handleFinishedGame(event); });
            break;
        default: break;
    }
}

bool GameGUIController::mayRelease(int player, const TurnOrderedEvents::Item& item) const {
    // Nothing a peer says changes this match any more, and the handlers know it.
    if (FinishWindowActive) return true;
    auto* frame = frameOf(player);
    const bool finished = frame && frame->finished;
    const bool gone = !frame || (!frame->Active && !finished);
    if (gone || item.seatChange) return true;
    if (item.departure) {
        // Before the first turn nothing stands on the board; a placed player's pawns stay; and
        // with no other person's device left in the room there is nobody to disagree with.
        if (!AllPlayersReady || finished || !othersInRoom(player)) return true;
    } else if (!AllPlayersReady) {
        return false;
    }
    const bool hisTurnRuns = currentPlayerIndex == player &&
                             player < static_cast<int>(turnsStarted_.size()) &&
                             turnEndedAt_[player] < turnsStarted_[player];
    if (hisTurnRuns) return true;
    // Once nobody else plays here (bots at their own pace included), the turn never comes round
    // to him again, and nothing is left to happen before what he sent: his finish (the match
    // ended for him because nobody else played there) or his departure lands now. A departure
    // kept for a turn that never comes would leave this device waiting for his finish forever.
    if (item.departure || item.event.code == code(EnumPhoton::FinishedGame)) {
        for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i)
            if (i != player && isPlaying(i)) return false;
        return true;
    }
    return false;
}

bool GameGUIController::othersInRoom(int except) const {
    const auto* room = inRoom() ? realtime()->currentRoom() : nullptr;
    if (!room) return false;
    for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i) {
        const auto& p = playerObjects[i];
        if (i == except || p->isBot || p->id == myId) continue;
        for (const auto& member : room->players)
            if (member.nickName == p->id) return true;
    }
    return false;
}

void GameGUIController::release(int player, const TurnOrderedEvents::Item& item) {
    if (item.seatChange) {
        releaseSeatChange(player, item.player);
        return;
    }
    if (item.departure) {
        departed(std::get<std::string>(item.event.payload));
        return;
    }
    // His own turn end closes his turn for what follows in his queue; a malformed or foreign
    // claim does not.
    if (item.event.code == code(EnumPhoton::NextPlayerTurn) && player < static_cast<int>(turnEndedAt_.size()) &&
        events::parseNextPlayerTurn(item.event.payload) == std::optional<int>(player))
        turnEndedAt_[player] = turnsStarted_[player];
    // The rules' sender check lets through a stand-in's roll or move judged on arrival.
    standInRelease_ = item.standIn ? player : -1;
    dispatchNow(item.event);
    standInRelease_ = -1;
}

}  // namespace ludo
