// Several devices playing one match on one virtual clock over a fake room: seeding the shared
// state as matchmaking would, loading the game scene everywhere, a scripted player per human
// device, and readings of each device's board, turn and placings.
#pragma once

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FakeRoom.h"
#include "config/GameManager.h"
#include "match/GameGUIController.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/VirtualClock.h"
#include "rules/BoardSnapshot.h"

namespace ludo::test {

struct MatchSpec {
    MyGameMode mode = MyGameMode::Classic;
    MyGameType type = MyGameType::TwoPlayer;
    int requiredPlayers = 2;
    int fee = 100;
    int firstPlayer = 0;
    std::vector<std::string> humans = {"A", "B"};
    int bots = 0;
    std::uint32_t seed = 7;
    float step = 0.1f;
    double latency = 0.05;
};

struct SeatedDevice {
    std::string id;
    std::unique_ptr<headless::HeadlessDevice> device;
    FakeRealtime* realtime = nullptr;
    bool autoPlay = true;  // the scripted player presses the die and a pawn
    // Boards seen at every turn change, in order.
    std::vector<BoardSnapshot> turnBoards;
    int lastTurn = -1;
    std::mt19937 choice;
};

class MatchWorld {
public:
    explicit MatchWorld(MatchSpec spec);
    ~MatchWorld();

    // Loads the game scene on every device and runs until every device has started its match.
    void start();
    // Runs until done() holds on the world or the limit passes; the scripted players act on
    // every frame. Returns whether done() held.
    bool runUntil(const std::function<bool()>& done, double limitSeconds);
    void run(double seconds);

    GameGUIController* gui(int device);
    GameManager& manager(int device);
    BoardSnapshot board(int device);
    std::vector<std::string> placings(int device);
    bool finishWindowOpen(int device);
    bool allFinished();
    // Every device still in the room shows the same board.
    bool boardsAgree();
    // Every device saw the same boards at its turn changes (devices that left excepted).
    bool turnBoardsAgree(std::string* why = nullptr);
    void leave(int device);

    std::vector<SeatedDevice> devices;
    FakeRoom room;
    headless::VirtualClock clock;
    MatchSpec spec;

private:
    void seed(SeatedDevice& d);
    void act(SeatedDevice& d);
};

}  // namespace ludo::test
