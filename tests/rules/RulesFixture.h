// Shared test pieces for the rules: a recording match controller, a recording event channel, and
// a small hand-built board (a short shared track and one home column per player) on a headless
// device.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/GameManager.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/headless/HeadlessDevice.h"
#include "rules/GameDiceController.h"
#include "rules/IGameGUIController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"
#include "rules/MatchEventChannel.h"

namespace ludo::testing {

// Lets a test set up a position, drive the real rules code and read what it asked of its
// surroundings. MiniBoard builds squares, dice, pawns and players, wires them to a
// LudoGameController and gives it the two recorders. These only count calls and store events, so a
// finished turn passes to nobody until the test calls setTurn. A test constructs the board, places
// pawns, joins pairs, starts a move and then calls advance, because walks and delays run on the
// device's clock. GameManager is shared between boards, so each constructor writes its mode and
// seat settings again.
class RecordingGui : public Component, public IGameGUIController {
public:
    void PauseTimers() override { ++pauses; }
    void restartTimer() override { ++restarts; }
    void SendFinishTurn() override { ++finishTurns; }
    void FinishedGame() override { ++finishedGames; }
    int GetCurrentPlayerIndex() const override { return current; }
    void playMyTurnSound() override { ++turnSounds; }
    int turnsBegun() const override { return turns; }
    int pauses = 0, restarts = 0, finishTurns = 0, finishedGames = 0, turnSounds = 0;
    int current = 0;
    int turns = 0;
};

// Raised events are stored and not passed back to the handler, so a test sees what was sent
// without the board reacting to its own message. There is one handler slot: a second subscribe
// replaces the first, and unsubscribe clears it whatever the id.
class RecordingChannel : public IMatchEventChannel {
public:
    struct Raised {
        int code;
        EventPayload payload;
    };
    void raise(int code, EventPayload payload) override { raised.push_back({code, std::move(payload)}); }
    int subscribe(std::function<void(const RealtimeEvent&)> h) override {
        handler = std::move(h);
        return 1;
    }
    void unsubscribe(int) override { handler = nullptr; }
    // Plays the part of another device by calling the handler directly, before returning. Without
    // a subscriber the event is dropped.
    void deliver(int code, EventPayload payload, int sender = 2) {
        if (handler) handler(RealtimeEvent{code, sender, std::move(payload)});
    }
    std::vector<Raised> raised;
    std::function<void(const RealtimeEvent&)> handler;
};

// Two or more players on a track of `trackLength` shared squares; player p starts on track
// square p * offset and walks `routeTrack` track squares, then six squares of his own home
// column. The default gives routes of 12 entries: 0..5 track, 6..11 home column, 11 home.
struct MiniBoardOptions {
    int players = 2;
    int trackLength = 12;
    // With the default 6 the two players' track squares never meet: 0..5 and 6..11. A track of 8
    // with offset 4 makes them overlap, as player 1 then walks 4, 5, 6, 7, 0, 1.
    int offset = 6;
    int routeTrack = 6;
    // Holds track indexes, not route positions: with offset 4, index 4 is player 0's position 4
    // but player 1's position 0.
    std::set<int> protectedTrack;
    MyGameMode mode = MyGameMode::Classic;
    bool needToKill = false;
    std::vector<bool> bots;  // per player; missing entries are people
};

class MiniBoard {
public:
    explicit MiniBoard(MiniBoardOptions o = {})
        : device_(headless::HeadlessOptions{"rules", 7, 1.0f / 60, {}}), scope_(device_), opts_(o) {
        auto& engine = device_.engine();
        auto& gm = GameManager::Instance();
        gm.mode = o.mode;
        gm.needToKillOpponentToEnterHome = o.needToKill;
        gm.myPlayerIndex = 0;
        gm.diceShot = false;
        auto& guiObject = engine.createObject("GameGui");
        gui = &guiObject.addComponent<RecordingGui>();
        auto& rules = engine.createObject("GameSpecific");
        controller = &rules.addComponent<LudoGameController>();
        controller->GameGui = guiObject.handle();
        auto ch = std::make_unique<RecordingChannel>();
        // The plain pointer is taken before ownership moves to the controller, so tests can still
        // read the recorder.
        channel = ch.get();
        controller->setEventChannel(std::move(ch));

        for (int i = 0; i < o.trackLength; ++i) {
            auto& sq = engine.createObject("Track" + std::to_string(i)).addComponent<LudoPathObjectController>();
            sq.transform().position = Vec2{10.0f * i, 0};
            sq.isProtectedPlace = o.protectedTrack.count(i) != 0;
            track.push_back(&sq);
        }
        for (int p = 0; p < o.players; ++p) {
            const bool bot = p < static_cast<int>(o.bots.size()) && o.bots[p];
            // The id prefix is all that sets a bot apart from a person on this board.
            auto player = PlayerObject::create("P" + std::to_string(p), bot ? "_BOT" + std::to_string(p) : "id" + std::to_string(p), "");
            std::vector<LudoPathObjectController*> route;
            // The modulo wraps the route past the end of the track: on 8 squares with offset 4,
            // player 1's step 4 is (4 + 4) % 8 = 0.
            for (int i = 0; i < o.routeTrack; ++i) route.push_back(track[(p * o.offset + i) % o.trackLength]);
            for (int i = 0; i < 6; ++i) {
                auto& sq = engine.createObject("Home" + std::to_string(p) + "_" + std::to_string(i))
                               .addComponent<LudoPathObjectController>();
                sq.transform().position = Vec2{10.0f * i, 100.0f + 10 * p};
                route.push_back(&sq);
            }
            auto& dieObject = engine.createObject("Dice" + std::to_string(p));
            auto& die = dieObject.addComponent<GameDiceController>();
            die.button = Handle<Button>(&dieObject.addComponent<Button>());
            die.isMyDice = p == 0;
            die.controller = Handle<LudoGameController>(controller);
            die.notInteractable = engine.createObject("Cover" + std::to_string(p)).handle();
            die.arrowObject = engine.createObject("Arrow" + std::to_string(p)).handle();
            player->dice = Handle<GameDiceController>(&die);
            controller->dice[p] = player->dice;
            player->homeLockObjects = engine.createObject("Lock" + std::to_string(p)).handle();
            // Seats from 3 up fall to Pawns4, so no more than four players get a list of their
            // own.
            auto& list = p == 0 ? controller->Pawns1 : p == 1 ? controller->Pawns2 : p == 2 ? controller->Pawns3 : controller->Pawns4;
            for (int k = 0; k < 4; ++k) {
                auto& obj = engine.createObject("Pawn" + std::to_string(p) + "_" + std::to_string(k));
                obj.transform().position = Vec2{-50.0f - 10 * k, -50.0f - 10 * p};
                obj.addComponent<Button>();
                auto& pawn = obj.addComponent<LudoPawnController>();
                pawn.index = k;
                pawn.playerIndex = p;
                // Paths refer to the same square objects for all four pawns, and for other players
                // where routes overlap. A pawn added to a square through one route is therefore
                // found there through another, which captures and blockades depend on.
                for (auto* sq : route) pawn.path.emplace_back(sq);
                pawn.highlight = obj.createChild("Highlight").handle();
                // Starts dark, so an active highlight later proves that the rules lit it.
                pawn.highlight->setActive(false);
                pawn.ludoController = Handle<LudoGameController>(controller);
                player->pawns.emplace_back(&pawn);
                list.emplace_back(&pawn);
            }
            gm.playerObjects.push_back(player);
            players.push_back(player);
        }
        gm.currentPlayer = players[0];
        // Runs last, so that components start with their handles, paths and players already in
        // place.
        device_.frame();  // starts every component
    }

    LudoPawnController& pawn(int player, int k) { return *players[player]->pawns[k]; }
    // Pawn 0's path serves for the whole player, since his four pawns share one route.
    LudoPathObjectController& square(int player, int position) { return *pawn(player, 0).path[position]; }

    // Puts a pawn at rest on a route position, as a finished move would.
    void place(int player, int k, int position) {
        // Only the resting state is set: no capture, joint or home arrival is worked out, so a
        // test that places pawns at home sets finishedPawns itself. The position must be a valid
        // route index, not -1 for the base. The pawn is not taken off an earlier square, so
        // placing it twice leaves it listed on both.
        auto& p = pawn(player, k);
        p.currentPosition = position;
        p.isOnBoard = true;
        square(player, position).AddPawn(p);
        p.transform().position = square(player, position).transform().position;
    }
    // Makes two pawns of one player, at rest on one square, a joint with `main` as its main pawn.
    void join(int player, int partner, int main) {
        // The link must run both ways with exactly one main pawn. Nothing here checks that the two
        // share a square, so place both there first.
        auto& a = pawn(player, partner);
        auto& b = pawn(player, main);
        a.pawnInJoint = Handle<LudoPawnController>(&b);
        b.pawnInJoint = Handle<LudoPawnController>(&a);
        b.mainInJoint = true;
        a.mainInJoint = false;
    }
    void setTurn(int player) {
        // The turn is held in two places, GameManager and the recorder's index, and both must
        // change together. No roll or bot turn is started.
        GameManager::Instance().currentPlayer = players[player];
        gui->current = player;
    }
    void advance(double seconds) { device_.advance(seconds); }
    headless::HeadlessDevice& device() { return device_; }
    std::vector<int> positions(int player) {
        std::vector<int> out;
        for (int k = 0; k < 4; ++k) out.push_back(pawn(player, k).currentPosition);
        return out;
    }

    RecordingGui* gui = nullptr;
    RecordingChannel* channel = nullptr;
    LudoGameController* controller = nullptr;
    std::vector<LudoPathObjectController*> track;
    std::vector<std::shared_ptr<PlayerObject>> players;

private:
    headless::HeadlessDevice device_;
    // Declared after device_, so it is built from a finished device and destroyed before it.
    Device::Scope scope_;
    MiniBoardOptions opts_;
};

}  // namespace ludo::testing
