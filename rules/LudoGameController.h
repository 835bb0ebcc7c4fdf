// The rules controller of one match (on the scene object "GameSpecific"): starts and ends the
// local player's turns for the match controller, turns a rolled value into a decision (sixes,
// legal pawns, automatic moves, passing the turn), plays bot turns from the shared schedule, and
// replays the rolls and moves other devices report.
//
// Board actions are kept in order: a replayed roll or move, and the evaluation of a roll, wait
// until every walk on the board has finished, and a replayed roll or move also waits until its
// player's turn has begun here. Devices play bots on their own clocks, so a person's first roll
// after bot turns can reach a device that is still finishing them; played at once, it would be
// taken for the bot's. So each device judges every roll on the same board, in the same turn,
// however its frames and the network spread the events.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/IMiniGame.h"
#include "platform/Realtime.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"
#include "rules/MovePayloads.h"

namespace ludo {

class GameDiceController;
class GameObject;
class IGameGUIController;
class IMatchEventChannel;
class LudoPawnController;
class PlayerObject;

class LudoGameController : public Component, public IMiniGame {
public:
    LudoGameController();
    ~LudoGameController() override;

    std::array<Handle<GameDiceController>, 4> dice;
    Handle<GameObject> GameGui;
    std::vector<Handle<LudoPawnController>> Pawns1, Pawns2, Pawns3, Pawns4;
    int steps = 5;
    bool nextShotPossible = false;
    int SixStepsCount = 0;
    int botCounter = 0;
    std::vector<Handle<LudoPawnController>> botPawns;

    // Lets the match layer refuse an event whose sender is not the device of the player it
    // names; unset, every well-formed event is acted on.
    std::function<bool(const RealtimeEvent& event, int playerIndex)> senderCheck;

    // IMiniGame.
    void setMyTurn() override;
    void setOpponentTurn() override;
    void CheckShot() override;  // refused: not implemented by this game
    void BotTurn(bool first) override;

    void HighlightPawnsToMove(int player, int steps);
    // Home columns that play could never open. A player still in the match (`stillPlays`)
    // whose column is locked, who has no move for any die value and would have none even with
    // every other player's pawns off the board, is held up only by his own pawns and his lock:
    // he cannot capture. When a joint of his stands among them (parked on the last squares
    // before the column), it is a blockade nobody else can ever pass either, and the match
    // could never end: his lock opens as if he had captured. When no remaining player can move
    // at all, every lock opens. Judged on the board at rest, at the start of a turn, so every
    // device lifts a lock at the same turn.
    void liftHomeLocksIfStuck(std::function<bool(int playerIndex)> stillPlays);
    void Unhighlight();
    // Ends the turn through the match controller 1 second from now.
    void sendFinishTurnWithDelay();
    void RollDiceWithDelay();
    Routine movePawn(Handle<LudoPawnController> pawn, bool delay);
    void OnEvent(const RealtimeEvent& event);

    // The match controller found on GameGui (a component implementing the port); null when
    // there is none.
    IGameGUIController* gUIController() const;
    // Replaces the event channel (the device's realtime client by default).
    void setEventChannel(std::unique_ptr<IMatchEventChannel> channel);
    void raiseEvent(int code, EventPayload payload);
    // The draws of the room's checked dice when this match plays them (every seed is in); null
    // otherwise, and the dice are drawn on each device as before.
    ICheckedDice* checkedDice() const;
    // Checks a peer's DiceRoll against the service's draw as it arrives, in the room's order
    // (one log line when it is refused). A channel that holds events back before they reach the
    // rules calls it on receipt and sets rollsCheckedOnArrival; otherwise the rules check each
    // roll themselves. The caller has checked that the sender plays the roll's seat (his own,
    // or one he plays for a cut-off player): a roll refused for its sender uses up no draw.
    bool acceptDrawnRoll(const RealtimeEvent& event);
    bool rollsCheckedOnArrival = false;

    // Told of every die of this device that shows its value (the player whose die it is, the
    // value), for tests and tools that follow a match.
    std::function<void(int player, int value)> diceShownObserver;

    // No walk running and no board action waiting.
    bool boardAtRest() const { return walks_ == 0 && pending_.empty(); }
    // Runs `action` now when the board is at rest, else after the actions before it.
    void whenBoardAtRest(std::function<void()> action);
    // The same, and not before player `playerIndex` is the current player.
    void whenTurnOf(int playerIndex, std::function<void()> action);
    // Drops waiting actions of a player whose turn will not come again (he left the match).
    void discardPendingFor(int playerIndex);
    void walkBegan() {
        ++walks_;
        syncIdle();
    }
    void walkEnded();

    void onCreated() override;
    void start() override;
    void onDestroy() override;
    void update() override;

private:
    struct Pending {
        int player;  // -1: any turn
        std::function<void()> action;
    };
    bool isCurrentPlayer(int playerIndex) const;
    // The per-frame look has something to do only while actions wait and no walk runs: kept
    // in step wherever the walks or the waiting list change, so idle frames skip it.
    void syncIdle() { setIdle(walks_ != 0 || pending_.empty()); }
    void evaluateRoll(int value);
    bool currentIsBot() const;
    void flushPending();
    void handleDiceRoll(const RealtimeEvent& event);
    // Why a roll announced by another device is not the one the service drew; empty when it is,
    // or when the match does not play checked dice.
    std::optional<std::string> undrawnRoll(const RealtimeEvent& event, int value) const;
    void handlePawnMove(const RealtimeEvent& event);
    // Why a well-formed board event from a peer cannot be played here; nothing when it can.
    std::optional<std::string> rejectDiceRoll(const RealtimeEvent& event, const DiceRollPayload& roll) const;
    std::optional<std::string> rejectPawnMove(const RealtimeEvent& event, const PawnMovePayload& move) const;
    std::optional<std::string> rejectSender(const RealtimeEvent& event, int playerIndex) const;
    std::shared_ptr<PlayerObject> playerAt(int index) const;

    Handle<Component> gui_;
    IGameGUIController* guiPort_ = nullptr;  // gui_ seen through its port; valid while gui_ is
    std::unique_ptr<IMatchEventChannel> channel_;
    int subscription_ = 0;
    int walks_ = 0;
    bool flushing_ = false;
    std::deque<Pending> pending_;
};

}  // namespace ludo
