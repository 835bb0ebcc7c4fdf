// Match controller: seats whose player's connection is cut. The service holds such a seat for a
// while and tells the room in stream order; meanwhile another person's device plays the seat by
// its turn timer, as the player's own timer plays for an idle player, and its rolls, moves and
// turn ends travel as events like his would. When he is back, that device gives the seat back
// between two of his turns.
//
// Every device must agree on who plays a seat at each point, though each applies its own
// actions at once and sees the stream at its own pace. Two rules make that hold:
// - Events are judged when they arrive, against who plays the seat as the stream has it up to
//   there (the same prefix on every device), never against this device's turn cycle.
// - A seat changes hands only at a point of the stream both sides know before acting: the
//   service's notice that the player is cut (he is silent from then on), and the stand-in's own
//   "seat returned" event (he acts for the seat only before sending it).
// What the cut device raised after the cut and before it noticed never reached the others; if
// its seat was taken over meanwhile, its own board has moves nobody else has, and the device
// leaves the match rather than play on from a board of its own.
#include <string>

#include "config/EnumPhoton.h"
#include "config/GameManager.h"
#include "match/GameGUIController.h"
#include "match/MatchEvents.h"
#include "match/PlayerAvatarController.h"
#include "match/UpdatePlayerTimer.h"
#include "base/Log.h"
#include "platform/engine/GameObject.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPawnController.h"
#include "rules/MovePayloads.h"

namespace ludo {

void GameGUIController::initSeatPlayers() {
    const int n = static_cast<int>(playerObjects.size());
    seatPlayer_.assign(n, "");
    reachable_.assign(n, false);
    gone_.assign(n, false);
    const auto* room = inRoom() ? realtime()->currentRoom() : nullptr;
    for (int i = 0; i < n; ++i) {
        const auto& p = playerObjects[i];
        if (p->isBot) continue;
        seatPlayer_[i] = p->id;
        bool present = p->id == myId || !room;
        if (room)
            for (const auto& member : room->players) present |= member.nickName == p->id;
        reachable_[i] = present;
    }
    seatPlayerNow_ = seatPlayer_;
}

bool GameGUIController::seatPlayedHere(int i) const {
    if (i < 0 || i >= static_cast<int>(playerObjects.size()) || playerObjects[i]->isBot || cut_) return false;
    if (i >= static_cast<int>(seatPlayerNow_.size())) return i == myIndex;
    // Both: once this device has given a seat away (back to its player, or to his departure),
    // it acts no more for it, even before its turn cycle reaches that point.
    return seatPlayerNow_[i] == myId && seatPlayer_[i] == myId;
}

bool GameGUIController::playsSeatHere(int playerIndex, bool) const { return seatPlayedHere(playerIndex); }

GameDiceController* GameGUIController::dieToPlay(const UpdatePlayerTimer& timer) const {
    for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i) {
        if (timerOf(i) != &timer) continue;
        // Only in that seat's own turn: a timer's delayed move must not land in the next one.
        return turnRuns(i) && seatPlayedHere(i) ? playerObjects[i]->dice.get() : nullptr;
    }
    return nullptr;
}

bool GameGUIController::turnRuns(int seat) const {
    return currentPlayerIndex == seat && seat < static_cast<int>(turnsStarted_.size()) &&
           turnEndedAt_[seat] < turnsStarted_[seat];
}

int GameGUIController::seatOfTurnEvent(const RealtimeEvent& event) const {
    if (event.code == code(EnumGame::DiceRoll)) {
        auto roll = parseDiceRoll(event.payload);
        return roll ? roll->player : -1;
    }
    if (event.code == code(EnumGame::PawnMove)) {
        auto move = parsePawnMove(event.payload);
        return move ? move->player : -1;
    }
    if (event.code == code(EnumPhoton::NextPlayerTurn)) return events::parseNextPlayerTurn(event.payload).value_or(-1);
    if (event.code == code(EnumPhoton::FinishedGame)) {
        auto id = events::parseFinishedGame(event.payload);
        return id ? GetPlayerPosition(*id) : -1;
    }
    return -1;
}

int GameGUIController::actorOf(const std::string& nick) {
    for (const auto& [actor, name] : actorNicks_)
        if (name == nick) return actor;
    learnRoomMembers();
    for (const auto& [actor, name] : actorNicks_)
        if (name == nick) return actor;
    return -1;
}

bool GameGUIController::acceptTurnEvent(int seat, RealtimeEvent& event) {
    if (!events::isTurnEvent(event.code) || seat < 0 || seat >= static_cast<int>(seatPlayer_.size())) return true;
    const std::string sender = senderNick(event.sender);
    if (sender != seatPlayer_[seat]) {
        log("Ignored event " + std::to_string(event.code) + ": " + sender + " does not play seat " +
            std::to_string(seat) + " now");
        return false;
    }
    const auto& own = playerObjects[seat]->id;
    // A roll keeps its sender: checked dice take the value the service drew for whoever asked.
    // The turn end and finish are judged by their handlers as the seat's own.
    if (sender != own && event.code != code(EnumGame::DiceRoll) && event.code != code(EnumGame::PawnMove)) {
        const int actor = actorOf(own);
        if (actor < 0) return false;
        event.sender = actor;
    }
    return true;
}

int GameGUIController::standInFor(int seat, const std::string& cutNick) const {
    for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i) {
        const auto& p = playerObjects[i];
        if (i == seat || p->isBot || p->id == cutNick || !reachable_[i]) continue;
        return i;
    }
    return -1;
}

void GameGUIController::changeSeatPlayer(int seat, const std::string& player) {
    if (seatPlayer_[seat] == player) return;
    log("Seat " + std::to_string(seat) + " played by " + player);
    seatPlayer_[seat] = player;
    if (ordered_) {
        TurnOrderedEvents::Item item;
        item.seatChange = true;
        item.player = player;
        ordered_->push(seat, std::move(item));
        ordered_->pump();
    } else {
        releaseSeatChange(seat, player);
    }
}

// The player `nick` is cut off (or gone): every seat he plays passes, as the stream has it here,
// to the first other person still connected; with nobody, the seat waits for him.
void GameGUIController::seatTakenOver(const std::string& nick, bool departed) {
    const int n = static_cast<int>(seatPlayer_.size());
    for (int s = 0; s < n; ++s) {
        if (seatPlayer_[s] != nick) continue;
        const bool own = playerObjects[s]->id == nick;
        if (own && departed) continue;  // his departure ends his own seat
        if (!own && gone_[s]) {
            // He played on for someone who has left since: that departure lands now, after
            // the last move he made for him.
            seatPlayer_[s] = "";
            pushDeparture(s);
            continue;
        }
        int to = standInFor(s, nick);
        if (to < 0 && !own && reachable_[s]) to = s;
        if (to < 0) continue;
        if (nick == myId && lostTurnEvents_) {
            // Our last moves never reached the service, and someone else plays on from before
            // them: this board is no longer the room's.
            log("Seat taken over before our last moves arrived: leaving the match");
            afterBoard([this] { LeaveGame(true); });
        }
        changeSeatPlayer(s, playerObjects[to]->id);
    }
}

void GameGUIController::onPlayerReconnecting(const RealtimePlayer& player) {
    log("Player reconnecting: " + player.nickName);
    const int index = GetPlayerPosition(player.nickName);
    if (auto* frame = frameOf(index); frame && player.nickName != myId) frame->showReconnecting(true);
    if (index < 0 || index >= static_cast<int>(reachable_.size())) return;
    reachable_[index] = false;
    seatTakenOver(player.nickName, false);
}

void GameGUIController::onPlayerReconnected(const RealtimePlayer& player) {
    log("Player back: " + player.nickName);
    const int index = GetPlayerPosition(player.nickName);
    if (auto* frame = frameOf(index)) frame->showReconnecting(false);
    if (index < 0 || index >= static_cast<int>(reachable_.size())) return;
    reachable_[index] = true;
    if (player.nickName == myId) {
        // Everything missed has arrived: this device plays on from here.
        cut_ = false;
        lostTurnEvents_ = false;
        if (turnRuns(myIndex) && seatPlayedHere(myIndex) && AllPlayersReady && !FinishWindowActive) SetMyTurn();
        return;
    }
    handBackSeats();
}

void GameGUIController::onReconnecting() {
    if (reconnectingNotice) reconnectingNotice->setActive(true);
    cut_ = true;
    lostTurnEvents_ = false;
}

void GameGUIController::onReconnected() {
    if (reconnectingNotice) reconnectingNotice->setActive(false);
    if (auto* rt = realtime())
        for (int c : rt->codesSentAgain())
            if (events::isTurnEvent(c)) {
                log("Turn event " + std::to_string(c) + " sent again after the cut");
                lostTurnEvents_ = true;
            }
}

void GameGUIController::handleSeatReturned(const RealtimeEvent& event) {
    auto seat = events::parseSeatReturned(event.payload);
    if (!seat || *seat < 0 || *seat >= static_cast<int>(seatPlayer_.size()) || playerObjects[*seat]->isBot) return;
    if (senderNick(event.sender) != seatPlayer_[*seat]) return;
    changeSeatPlayer(*seat, playerObjects[*seat]->id);
}

bool GameGUIController::seatLeavesWithStandIn(int index) {
    const auto& own = playerObjects[index]->id;
    const std::string by = seatPlayer_[index];
    if (by.empty() || by == own) return false;
    if (by == myId) {
        // We play his seat: the departure goes after our last move for him, here and there.
        raise(events::kSeatDepartedCode, events::encodeSeatReturned(index));
        seatPlayer_[index] = "";
        pushDeparture(index);
    }
    return true;
}

void GameGUIController::handleSeatDeparted(const RealtimeEvent& event) {
    auto seat = events::parseSeatReturned(event.payload);
    if (!seat || *seat < 0 || *seat >= static_cast<int>(seatPlayer_.size()) || playerObjects[*seat]->isBot) return;
    if (!gone_[*seat] || senderNick(event.sender) != seatPlayer_[*seat]) return;
    seatPlayer_[*seat] = "";
    pushDeparture(*seat);
}

// Seats this device plays for players who are back go back to them between two of their turns:
// never in the middle of one, which this device may already have begun for them.
void GameGUIController::handBackSeats() {
    if (cut_) return;
    for (int s = 0; s < static_cast<int>(seatPlayer_.size()); ++s) {
        if (s == myIndex || seatPlayer_[s] != myId || seatPlayerNow_[s] != myId) continue;
        if (!reachable_[s] || turnRuns(s)) continue;
        log("Seat " + std::to_string(s) + " given back");
        raise(events::kSeatReturnedCode, events::encodeSeatReturned(s));
        changeSeatPlayer(s, playerObjects[s]->id);
    }
}

void GameGUIController::releaseSeatChange(int seat, const std::string& player) {
    seatPlayerNow_[seat] = player;
    if (player == myId) {
        // Pawns home are counted by the device that plays the seat; one taking it on counts
        // them from the board, which every device holds alike.
        auto& p = *playerObjects[seat];
        int home = 0;
        for (auto& pawn : p.pawns) home += pawn && pawn->atHome() ? 1 : 0;
        p.finishedPawns = home;
    }
    if (!AllPlayersReady || FinishWindowActive || !turnRuns(seat)) return;
    if (seat == myIndex && player == myId) {
        if (!cut_) SetMyTurn();
    } else if (seat == myIndex) {
        // Someone else plays our turn on: our die and pawns keep still.
        if (auto* game = GameManager::Instance().miniGame.get()) game->setOpponentTurn();
    } else if (player == myId) {
        // The timer of that seat now plays it here; it starts from a full ring.
        restartTimer();
    }
}

}  // namespace ludo
