// Two devices play one four-seat match (two people, two bots) over a link that delays every
// event by a random time but keeps each sender's order, with different frame steps. Each device
// runs its own board and bots; after the same number of turns both boards must be identical.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "config/EnumPhoton.h"
#include "config/GameManager.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/VirtualClock.h"
#include "rules/BoardBuilder.h"
#include "rules/BoardSnapshot.h"
#include "rules/GameDiceController.h"
#include "rules/IGameGUIController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPawnController.h"
#include "rules/MatchEventChannel.h"

namespace ludo {
namespace {

// Runs two headless devices, each with its own board, on one virtual clock and joins them by a
// pair of channels. TurnCycle::setTurn records the board, then starts the local person's turn,
// played in update, or a bot's; for the other person it just waits. A person's turn end is raised
// as an event, which the other device acts on once its board is at rest, while a bot's turn end is
// worked out on each device separately. The recorded boards must therefore match entry by entry.
// The channels must be connected before either side begins.
constexpr int kNextPlayerTurn = 172;
constexpr int kFinishedGame = 178;

// One direction of the wire: events reach the other device after a random delay, in order.
class LinkChannel : public IMatchEventChannel {
public:
    LinkChannel(Device& self, int actor) : self_(self), actor_(actor) {}
    void connect(LinkChannel& other) { other_ = &other; }
    // Due times are kept on the receiver's clock, because each engine counts its own time. An
    // event never falls due before the one sent ahead of it: if the first is due at 10.5 and the
    // second would be due at 10.2, the second is moved to 10.5.
    void raise(int code, EventPayload payload) override {
        const double delay = self_.engine().random().rangeFloat(0.0f, 0.6f);
        double at = std::max(other_->self_.engine().timeExact() + delay, other_->lastDue_);
        other_->lastDue_ = at;
        RealtimeEvent e{code, actor_, std::move(payload)};
        LinkChannel* target = other_;
        // The absolute due time is turned back into a wait from the receiver's present time. The
        // event is captured by value because raise returns long before the delivery runs.
        other_->self_.engine().schedule("deliver", static_cast<float>(at - other_->self_.engine().timeExact()),
                                        [target, e] { target->deliver(e); });
    }
    int subscribe(std::function<void(const RealtimeEvent&)> h) override {
        handlers_[next_] = std::move(h);
        return next_++;
    }
    void unsubscribe(int id) override { handlers_.erase(id); }
    void deliver(const RealtimeEvent& e) {
        // Iterating over a copy lets a handler subscribe or unsubscribe during delivery without
        // upsetting the loop. A handler removed meanwhile still gets this event. The map is
        // ordered by id, so handlers run in the order they subscribed.
        auto copy = handlers_;
        for (auto& [id, h] : copy) h(e);
    }

private:
    Device& self_;
    int actor_;
    LinkChannel* other_ = nullptr;
    double lastDue_ = 0;
    std::map<int, std::function<void(const RealtimeEvent&)>> handlers_;
    int next_ = 1;
};

// A stand-in for the match controller: the turn cycle, and a local player who rolls at once
// and always takes his first highlighted pawn.
class TurnCycle : public Component, public IGameGUIController {
public:
    void PauseTimers() override {}
    void restartTimer() override {}
    void playMyTurnSound() override {}
    int GetCurrentPlayerIndex() const override { return current; }
    // The seat is marked before the turn is passed on, so next already skips it. Only the local
    // person's finish is raised, ahead of the turn event; since the link keeps that order, the
    // other device also knows of it when it picks the next seat.
    void FinishedGame() override {
        finished[current] = true;
        if (current == myIndex) link->raise(kFinishedGame, current);
        SendFinishTurn();
    }
    void SendFinishTurn() override {
        if (stopped()) return;
        auto& gm = GameManager::Instance();
        // Both devices play the bots, so each passes a bot's turn on by itself; an event here
        // would announce the same turn end twice.
        if (gm.currentPlayer->isBot) {
            next(current);
            return;
        }
        link->raise(kNextPlayerTurn, myIndex);
        next(myIndex);
        rules->setOpponentTurn();
    }
    // Reads the payload as an int, which throws for any other type, so the subscriber must pass on
    // only the two codes above. A finish is noted on arrival, while a turn change waits.
    void onEvent(const RealtimeEvent& e) {
        const int index = std::get<int>(e.payload);
        if (e.code == kFinishedGame) finished[index] = true;
        if (e.code != kNextPlayerTurn) return;
        // The turn moves on only once the last replayed move has landed.
        rules->whenBoardAtRest([this, index] {
            // Checked when the board has come to rest rather than on arrival, since current may
            // have changed by then; a turn end for any other seat is dropped.
            if (index == current && !stopped()) next(index);
        });
    }
    void next(int from) {
        int k = from;
        // Steps at least once, then on past finished seats: from 3 with seat 0 finished, it lands
        // on 1. The second condition ends the loop when every other seat has finished.
        do k = (k + 1) % 4;
        while (finished[k] && k != from);
        current = k;
        setTurn();
    }
    void setTurn() {
        // The turn that reaches the limit is counted but neither recorded nor started, so a limit
        // of 300 leaves at most 299 boards in the trace. Both devices thus halt at the same turn.
        if (++turns >= turnLimit) return;
        auto snap = takeBoardSnapshot();
        // The people's finished counts are kept only on their own devices.
        snap.players[0].finishedPawns = snap.players[2].finishedPawns = 0;
        trace.push_back(std::to_string(current) + " " + snap.describe());
        auto& gm = GameManager::Instance();
        // Set before the turn starts, because SendFinishTurn reads it to tell a bot's turn from a
        // person's.
        gm.currentPlayer = gm.playerObjects[current];
        if (current == myIndex)
            rules->setMyTurn();
        else if (gm.currentPlayer->isBot)
            rules->BotTurn(true);
    }
    // True at the turn limit or when fewer than two seats are still playing, as nobody is then
    // left to pass the turn to.
    bool stopped() const {
        int playing = 0;
        for (bool f : finished) playing += !f;
        return turns >= turnLimit || playing < 2;
    }
    void update() override {
        if (stopped() || current != myIndex) return;
        auto& gm = GameManager::Instance();
        auto& die = gm.playerObjects[myIndex]->dice;
        // The die's button goes dead once clicked, so this rolls once a turn even though update
        // runs every frame.
        if (die->button->interactable()) die->button->click();
        for (auto& p : gm.playerObjects[myIndex]->pawns)
            if (p->isHighlighted()) {
                p->gameObject().getComponent<Button>()->click();
                // One press is enough: it moves that pawn and puts out the lights of the others.
                break;
            }
    }

    int current = 0, myIndex = 0, turns = 0, turnLimit = 0;
    std::array<bool, 4> finished{};
    LudoGameController* rules = nullptr;
    LinkChannel* link = nullptr;
    std::vector<std::string> trace;  // the board at the start of each turn
};

struct Side {
    Side(std::uint64_t seed, float step, int myIndex, MyGameMode mode, int turnLimit)
        : device(headless::HeadlessOptions{"side" + std::to_string(myIndex), seed, step, {}}) {
        // The GameManager is reached without naming a device, so the scope decides whose instance
        // is filled. begin and snapshot open one for the same reason.
        Device::Scope scope(device);
        auto& gm = GameManager::Instance();
        gm.mode = mode;
        gm.needToKillOpponentToEnterHome = mode != MyGameMode::Classic;
        gm.myPlayerIndex = myIndex;
        // Seeded alike on both devices, whatever their own seeds, so the bots roll the same values
        // after the same waits. Drawing these from the device's seed would make the boards part.
        Random schedule(1234);  // the room's shared schedule
        for (int i = 0; i < 100; ++i) {
            gm.botDiceValues.push_back(schedule.rangeInclusive(1, 6));
            gm.botDelays.push_back(schedule.rangeFloat(2.0f, 2.5f));
        }
        auto& guiObject = device.engine().createObject("GameGui");
        cycle = &guiObject.addComponent<TurnCycle>();
        board = buildBoard(device.engine(), standardBoardLayout(), nullptr, guiObject.handle());
        auto ch = std::make_unique<LinkChannel>(device, myIndex + 1);
        // Taken before the move below empties ch.
        link = ch.get();
        board.controller->setEventChannel(std::move(ch));
        // Dice and pawn events travel on this channel too, with string payloads that onEvent could
        // not read as an int.
        link->subscribe([this](const RealtimeEvent& e) {
            if (e.code == kNextPlayerTurn || e.code == kFinishedGame) cycle->onEvent(e);
        });
        const char* ids[4] = {"alice", "_BOT0", "bob", "_BOT1"};
        for (int i = 0; i < 4; ++i) gm.playerObjects.push_back(PlayerObject::create(ids[i], ids[i], ""));
        for (int i = 0; i < 4; ++i) {
            // Turns the table so that the local player sits at seat 0: with myIndex 2, players 2,
            // 3, 0 and 1 get seats 0, 1, 2 and 3. Adding 4 keeps the remainder from going
            // negative.
            const int seat = (i - myIndex + 4) % 4;
            auto& player = *gm.playerObjects[i];
            player.dice = board.dice[seat];
            player.homeLockObjects = board.homeLocks[seat];
            for (auto& pawn : board.pawns[seat]) {
                // Pawns carry the player's index, not the seat, so that both devices mean the same
                // player by it.
                pawn->setPlayerIndex(i);
                player.pawns.push_back(pawn);
            }
        }
        cycle->myIndex = myIndex;
        cycle->rules = board.controller.get();
        cycle->link = link;
        cycle->turnLimit = turnLimit;
    }
    void begin() {
        Device::Scope scope(device);
        device.frame();
        cycle->setTurn();
    }
    BoardSnapshot snapshot() {
        Device::Scope scope(device);
        return takeBoardSnapshot();
    }

    // Declared before the board so that it is destroyed after it. The pointers below own nothing:
    // the cycle lives in the engine, the link with the board's controller.
    headless::HeadlessDevice device;
    BuiltBoard board;
    TurnCycle* cycle = nullptr;
    LinkChannel* link = nullptr;
};

TEST(LudoGameController, TwoDevicesEndWithTheSameBoard) {
    struct Case {
        MyGameMode mode;
        // The seeds differ within a case, and the link draws its delays from them, so the two
        // devices see events at different moments.
        std::uint64_t seedA, seedB;
    };
    const Case cases[] = {{MyGameMode::Classic, 11, 29}, {MyGameMode::Classic, 5, 6},
                          {MyGameMode::Master, 11, 29},  {MyGameMode::Master, 7, 8},
                          {MyGameMode::Quick, 11, 29},   {MyGameMode::Quick, 3, 4}};
    for (const auto& [mode, seedA, seedB] : cases) {
        const int turns = 300;
        Side a(seedA, 1.0f / 60, 0, mode, turns);
        Side b(seedB, 1.0f / 45, 2, mode, turns);
        a.link->connect(*b.link);
        b.link->connect(*a.link);
        a.begin();
        b.begin();
        headless::VirtualClock clock;
        clock.add(a.device, 1.0 / 60);
        clock.add(b.device, 1.0 / 45);
        // The cap of 2000 virtual seconds ends a match that has stalled; the checks below then
        // compare whatever each side reached.
        clock.runUntil([&] { return a.cycle->stopped() && b.cycle->stopped(); }, 2000.0);
        clock.advance(10.0);  // let the last moves land

        EXPECT_EQ(a.cycle->turns, b.cycle->turns) << static_cast<int>(mode);
        // Boards at the start of every turn, so a failure names the turn where they parted.
        const auto& ta = a.cycle->trace;
        const auto& tb = b.cycle->trace;
        // The traces may differ in length, so only the common part is walked. The loop stops at
        // the first difference, since later ones merely follow from it.
        for (std::size_t i = 0; i < std::min(ta.size(), tb.size()); ++i)
            if (ta[i] != tb[i]) {
                ADD_FAILURE() << "boards part at turn " << i << "\nA:\n" << ta[i] << "B:\n" << tb[i];
                break;
            }
        const auto sa = a.snapshot(), sb = b.snapshot();
        EXPECT_TRUE(sa.sameBoardAs(sb)) << "mode " << static_cast<int>(mode) << "\nA:\n"
                                        << sa.describe() << "B:\n" << sb.describe();
        // Bots' arrivals are counted on every device alike.
        EXPECT_EQ(sa.players[1].finishedPawns, sb.players[1].finishedPawns);
        EXPECT_EQ(sa.players[3].finishedPawns, sb.players[3].finishedPawns);
        // The match went somewhere: pawns left their bases.
        int onBoard = 0;
        // A pawn in base has position -1. Two boards on which nothing ever moved would also be
        // equal, hence this check.
        for (auto& p : sa.players)
            for (auto& pawn : p.pawns) onBoard += pawn.position >= 0;
        EXPECT_GT(onBoard, 2) << static_cast<int>(mode);
    }
}

}  // namespace
}  // namespace ludo
