// The rules controller: turns, roll evaluation, bots and replayed events.
#include "rules/LudoGameController.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "config/EnumPhoton.h"
#include "config/GameManager.h"
#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "rules/GameDiceController.h"
#include "rules/IGameGUIController.h"
#include "rules/LudoPawnController.h"
#include "rules/MatchEventChannel.h"
#include "rules/MovePayloads.h"
#include "rules/MoveRules.h"

namespace ludo {

LudoGameController::LudoGameController() = default;
LudoGameController::~LudoGameController() = default;

void LudoGameController::onCreated() {
    GameManager::Instance().miniGame.set(this);
    if (!channel_) {
        if (auto* realtime = device().service<IRealtime>())
            setEventChannel(std::make_unique<RealtimeEventChannel>(*realtime));
    }
    syncIdle();
}

void LudoGameController::start() {
    if (GameGui) {
        for (std::size_t i = 0; i < GameGui->componentCount(); ++i) {
            auto* c = GameGui->component(i);
            if (auto* port = dynamic_cast<IGameGUIController*>(c)) {
                gui_ = Handle<Component>(c);
                guiPort_ = port;
                break;
            }
        }
    }
}

void LudoGameController::onDestroy() {
    if (channel_ && subscription_) channel_->unsubscribe(subscription_);
    subscription_ = 0;
    auto& gm = GameManager::Instance();
    if (gm.miniGame.get() == static_cast<IMiniGame*>(this)) gm.miniGame.reset();
}

IGameGUIController* LudoGameController::gUIController() const {
    // The cast found at start holds while its component lives: a cross-cast on every call was a
    // noticeable share of a match's work.
    if (gui_) return guiPort_;
    if (GameGui) {
        for (std::size_t i = 0; i < GameGui->componentCount(); ++i)
            if (auto* g = dynamic_cast<IGameGUIController*>(GameGui->component(i))) return g;
    }
    return nullptr;
}

void LudoGameController::setEventChannel(std::unique_ptr<IMatchEventChannel> channel) {
    if (channel_ && subscription_) channel_->unsubscribe(subscription_);
    subscription_ = 0;
    channel_ = std::move(channel);
    if (channel_) {
        Handle<Component> self(this);
        subscription_ = channel_->subscribe([self, this](const RealtimeEvent& e) {
            if (self) OnEvent(e);
        });
    }
}

void LudoGameController::raiseEvent(int eventCode, EventPayload payload) {
    if (channel_) channel_->raise(eventCode, std::move(payload));
}

ICheckedDice* LudoGameController::checkedDice() const {
    ICheckedDice* checked = channel_ ? channel_->checkedDice() : nullptr;
    return checked && checked->active() ? checked : nullptr;
}

std::optional<std::string> LudoGameController::undrawnRoll(const RealtimeEvent& event, int value) const {
    ICheckedDice* checked = checkedDice();
    if (!checked) return std::nullopt;
    // The service's answer reaches every device before the roll it was asked for: the room's
    // stream keeps that order.
    auto drawn = checked->takeDrawn(event.sender);
    if (!drawn) return "the service drew no value for this roll";
    if (*drawn != value) return "the service drew " + std::to_string(*drawn) + ", not " + std::to_string(value);
    return std::nullopt;
}

bool LudoGameController::acceptDrawnRoll(const RealtimeEvent& event) {
    if (!checkedDice()) return true;
    auto roll = parseDiceRoll(event.payload, nullptr);
    // A roll that cannot be read is refused later with its own reason; no draw is used up for it.
    if (!roll) return true;
    if (auto undrawn = undrawnRoll(event, roll->value)) {
        log("Ignored DiceRoll event: " + *undrawn);
        return false;
    }
    return true;
}

bool LudoGameController::currentIsBot() const { return GameManager::Instance().currentPlayerIsBot(); }

std::shared_ptr<PlayerObject> LudoGameController::playerAt(int index) const {
    return GameManager::Instance().playerAt(index);
}

void LudoGameController::setMyTurn() {
    SixStepsCount = 0;
    GameManager::Instance().diceShot = false;
    if (dice[0]) dice[0]->EnableShot();
}

void LudoGameController::setOpponentTurn() {
    SixStepsCount = 0;
    GameManager::Instance().diceShot = false;
    if (dice[0]) dice[0]->DisableShot();
    Unhighlight();
}

void LudoGameController::CheckShot() { throw std::logic_error("CheckShot is not implemented by the Ludo game"); }

void LudoGameController::Unhighlight() {
    for (auto* list : {&Pawns1, &Pawns2, &Pawns3, &Pawns4})
        for (auto& p : *list)
            if (p) p->Highlight(false);
}

void LudoGameController::sendFinishTurnWithDelay() {
    auto* now = gUIController();
    const int turn = now ? now->turnsBegun() : 0;
    schedule("sendFinishTurnWithDelay", 1.0f, [this, turn] {
        auto* gui = gUIController();
        if (!gui) return;
        if (gui->turnsBegun() != turn) {
            log("Delayed turn end dropped: its turn is over");
            return;
        }
        gui->SendFinishTurn();
    });
}

void LudoGameController::whenBoardAtRest(std::function<void()> action) {
    if (boardAtRest() && !flushing_) {
        action();
        return;
    }
    pending_.push_back({-1, std::move(action)});
    syncIdle();
}

void LudoGameController::whenTurnOf(int playerIndex, std::function<void()> action) {
    if (boardAtRest() && !flushing_ && isCurrentPlayer(playerIndex)) {
        action();
        return;
    }
    pending_.push_back({playerIndex, std::move(action)});
    syncIdle();
}

void LudoGameController::discardPendingFor(int playerIndex) {
    std::erase_if(pending_, [&](const Pending& p) { return p.player == playerIndex; });
    syncIdle();
    if (walks_ == 0) flushPending();
}

bool LudoGameController::isCurrentPlayer(int playerIndex) const {
    auto& gm = GameManager::Instance();
    auto player = playerAt(playerIndex);
    return player && gm.currentPlayer == player;
}

void LudoGameController::walkEnded() {
    if (walks_ > 0) --walks_;
    syncIdle();
    if (walks_ == 0) flushPending();
}

void LudoGameController::update() {
    // A turn that began since the last frame may let a waiting action run.
    if (walks_ == 0 && !pending_.empty()) flushPending();
}

void LudoGameController::flushPending() {
    if (flushing_) return;
    flushing_ = true;
    while (walks_ == 0 && !pending_.empty()) {
        if (pending_.front().player >= 0 && !isCurrentPlayer(pending_.front().player)) break;
        auto action = std::move(pending_.front().action);
        pending_.pop_front();
        action();
    }
    flushing_ = false;
    syncIdle();
}

void LudoGameController::HighlightPawnsToMove(int /*player*/, int value) {
    whenBoardAtRest([this, value] { evaluateRoll(value); });
}

void LudoGameController::liftHomeLocksIfStuck(std::function<bool(int playerIndex)> stillPlays) {
    whenBoardAtRest([this, stillPlays = std::move(stillPlays)] {
        auto& gm = GameManager::Instance();
        if (!gm.needToKillOpponentToEnterHome) return;
        auto anyMove = [](const PlayerObject& player, bool ownPawnsOnly) {
            for (auto& pawn : player.pawns) {
                if (!pawn) continue;
                for (int v = 1; v <= 6; ++v)
                    if (ownPawnsOnly ? pawn->canMoveAmongOwnPawns(v) : pawn->canMove(v, true)) return true;
            }
            return false;
        };
        std::vector<int> remaining;
        bool nobodyMoves = true;
        for (int i = 0; i < static_cast<int>(gm.playerObjects.size()); ++i) {
            auto& player = gm.playerObjects[static_cast<std::size_t>(i)];
            if (!player || !stillPlays(i)) continue;
            remaining.push_back(i);
            nobodyMoves = nobodyMoves && !anyMove(*player, false);
        }
        for (int i : remaining) {
            auto& player = *gm.playerObjects[static_cast<std::size_t>(i)];
            if (player.canEnterHome) continue;
            // Held up only by his own pawns and his lock, he stays so whatever the others do; a
            // joint of his then blocks everyone who has to pass it, for good. Single pawns parked
            // before the column block nobody: they wait to be captured, as the rules have it.
            const bool stuckForGood = !anyMove(player, false) && !anyMove(player, true);
            const bool blocks = std::any_of(player.pawns.begin(), player.pawns.end(),
                                            [](const Handle<LudoPawnController>& p) { return p && p->inJoint(); });
            if (!nobodyMoves && !(stuckForGood && blocks)) continue;
            player.canEnterHome = true;
            if (player.homeLockObjects) player.homeLockObjects->setActive(false);
            log(nobodyMoves ? "No pawn can move any more: home column of player " + std::to_string(i) + " opened"
                            : "No pawn of player " + std::to_string(i) + " can ever move again: his home column opened");
        }
    });
}

void LudoGameController::evaluateRoll(int value) {
    auto& gm = GameManager::Instance();
    botPawns.clear();
    // A roll replaces the choice of the one before it (the turn timer rolls again when a player
    // waits too long), so no pawn stays lit for a value it cannot move.
    Unhighlight();
    auto* gui = gUIController();
    if (gui) gui->restartTimer();
    steps = value;
    if (countSixes(value, SixStepsCount, nextShotPossible) == SixesOutcome::ThirdSix) {
        sendFinishTurnWithDelay();
        return;
    }
    if (!gm.currentPlayer) return;
    Handle<LudoPawnController> last;
    for (auto& p : gm.currentPlayer->pawns) {
        if (p && p->CheckIfCanMove(steps)) {
            botPawns.push_back(p);
            last = p;
        }
    }
    const bool bot = currentIsBot();
    const std::size_t count = botPawns.size();
    if (count == 0) {
        log("game controller call finish turn");
        if (gui) gui->PauseTimers();
        sendFinishTurnWithDelay();
        return;
    }
    Handle<LudoPawnController> chosen;
    if (count == 2 && last->inJoint()) {
        // The joined pair: either pawn moves both; the one named is the pair's non-main pawn.
        if (last->mainInJoint) {
            chosen = last->pawnInJoint;
            if (bot) log("BBB");
        } else {
            chosen = last;
            if (bot) log("AAA");
        }
    } else if (count == 1) {
        chosen = last;
    }
    if (chosen) {
        if (bot)
            startRoutine(movePawn(chosen, false));
        else
            chosen->MakeMove();
        return;
    }
    if (!bot) return;  // the highlighted pawns wait for a press or the turn timer
    std::vector<int> scores;
    scores.reserve(count);
    for (auto& p : botPawns) scores.push_back(p->GetMoveScore(steps));
    startRoutine(movePawn(botPawns[static_cast<std::size_t>(firstBestIndex(scores))], true));
}

void LudoGameController::BotTurn(bool first) {
    auto& gm = GameManager::Instance();
    if (first) SixStepsCount = 0;
    const int k = botScheduleIndex(botCounter, gm.botDelays.size());
    if (k < 0) {
        // No schedule to play from: the bot passes its turn as if nothing could move.
        log("Bot schedule empty, bot passes the turn");
        sendFinishTurnWithDelay();
        return;
    }
    schedule("RollDiceWithDelay", gm.botDelays[static_cast<std::size_t>(k)], [this] { RollDiceWithDelay(); });
    ++botCounter;
}

void LudoGameController::RollDiceWithDelay() {
    auto& gm = GameManager::Instance();
    const int k = botScheduleIndex(botCounter, gm.botDelays.size());
    if (k < 0 || gm.botDiceValues.empty() || !gm.currentPlayer || !gm.currentPlayer->dice) {
        sendFinishTurnWithDelay();
        return;
    }
    const int v = gm.botDiceValues[static_cast<std::size_t>(k) % gm.botDiceValues.size()];
    gm.currentPlayer->dice->RollDiceBot(v);
}

Routine LudoGameController::movePawn(Handle<LudoPawnController> pawn, bool delay) {
    if (delay) {
        auto& gm = GameManager::Instance();
        const int k = botScheduleIndex(botCounter, gm.botDelays.size());
        if (k >= 0) co_await WaitSeconds{gm.botDelays[static_cast<std::size_t>(k)]};
        ++botCounter;
    }
    if (pawn) pawn->MakeMovePC();
}

void LudoGameController::OnEvent(const RealtimeEvent& event) {
    log("Received event Ludo: " + std::to_string(event.code));
    if (event.code == code(EnumGame::DiceRoll))
        handleDiceRoll(event);
    else if (event.code == code(EnumGame::PawnMove))
        handlePawnMove(event);
}

namespace {

void ignoreEvent(const std::string& kind, const std::string& why) { log("Ignored " + kind + " event: " + why); }

}  // namespace

// What a peer's board event may not do, whatever its form: name a seat that is not in the match
// or a number outside a die, or come from someone who does not hold the seat it names.
std::optional<std::string> LudoGameController::rejectSender(const RealtimeEvent& event, int playerIndex) const {
    if (senderCheck && !senderCheck(event, playerIndex)) return "sender does not hold that seat";
    return std::nullopt;
}

std::optional<std::string> LudoGameController::rejectDiceRoll(const RealtimeEvent& event,
                                                              const DiceRollPayload& roll) const {
    if (roll.value < 1 || roll.value > 6) return "die value out of range";
    auto player = playerAt(roll.player);
    if (!player) return "no such player";
    if (!player->dice) return "player has no die";
    if (auto sender = rejectSender(event, roll.player)) return sender;
    if (rollsCheckedOnArrival) return std::nullopt;
    // Last: it takes the service's draw for this roll, which only a roll that is played may do.
    return undrawnRoll(event, roll.value);
}

std::optional<std::string> LudoGameController::rejectPawnMove(const RealtimeEvent& event,
                                                              const PawnMovePayload& move) const {
    if (move.steps < 1 || move.steps > 6) return "die value out of range";
    auto player = playerAt(move.player);
    if (!player) return "no such player";
    if (move.pawn < 0 || move.pawn >= static_cast<int>(player->pawns.size()) ||
        !player->pawns[static_cast<std::size_t>(move.pawn)])
        return "no such pawn";
    return rejectSender(event, move.player);
}

void LudoGameController::handleDiceRoll(const RealtimeEvent& event) {
    std::string why;
    auto roll = parseDiceRoll(event.payload, &why);
    if (!roll) return ignoreEvent("DiceRoll", why);
    if (auto rejected = rejectDiceRoll(event, *roll)) return ignoreEvent("DiceRoll", *rejected);
    const int value = roll->value;
    std::weak_ptr<PlayerObject> weak = playerAt(roll->player);
    whenTurnOf(roll->player, [this, weak, value] {
        auto p = weak.lock();
        if (!p || !p->dice) return;
        if (auto* gui = gUIController()) gui->PauseTimers();
        p->dice->RollDiceStart(value);
    });
}

void LudoGameController::handlePawnMove(const RealtimeEvent& event) {
    std::string why;
    auto move = parsePawnMove(event.payload, &why);
    if (!move) return ignoreEvent("PawnMove", why);
    if (auto rejected = rejectPawnMove(event, *move)) return ignoreEvent("PawnMove", *rejected);
    auto player = playerAt(move->player);
    Handle<LudoPawnController> pawn = player->pawns[static_cast<std::size_t>(move->pawn)];
    const int value = move->steps;
    whenTurnOf(move->player, [this, pawn, value] {
        if (!pawn) return;
        // Judged on this board once it is at rest: a move it cannot make would walk off the
        // route or through a blockade, so it is refused rather than played.
        if (!pawn->canMove(value)) {
            log("Ignored PawnMove event: the move is not legal on this board");
            return;
        }
        steps = value;
        pawn->MakeMovePC();
    });
}

}  // namespace ludo
