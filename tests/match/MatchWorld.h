// Several devices playing one match on one virtual clock over the in-process services: each
// device logs in, connects and joins one room, the shared state is seeded as matchmaking would
// leave it, the game scene is loaded everywhere, a scripted player acts on each human device,
// and each device's board, turn and placings can be read.
#pragma once

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/GameManager.h"
#include "base/Log.h"
#include "match/GameGUIController.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/VirtualClock.h"
#include "platform/inproc/InprocServices.h"
#include "rules/BoardSnapshot.h"
#include "tests/support/SeededCrypto.h"

namespace ludo::test {

struct MatchPlan {
    MyGameMode mode = MyGameMode::Classic;
    MyGameType type = MyGameType::TwoPlayer;
    int requiredPlayers = 2;
    int fee = 100;
    int firstPlayer = 0;
    std::vector<std::string> humans = {"A", "B"};
    int bots = 0;
    std::uint32_t seed = 7;
    float step = 0.1f;
    // Per device frame steps, when they should differ (device i takes steps[i]).
    std::vector<float> steps;
    double latency = 0.05;
    double jitter = 0.02;
    // Runs on each device after the shared state is seeded, before the scene loads.
    std::function<void(GameManager&, int device)> customize;
    // Devices that do not load the game scene at start (a late device).
    std::vector<int> lateDevices;
    // Devices whose hello does not list checked dice (as a device that does not know them).
    std::vector<int> uncheckedDevices;
};

// A local record as the backend would have loaded it.
MyPlayerData recordWith(int coins, int earnings, int played, int twoWins, int fourWins,
                        const std::string& emoji = "", const std::string& chats = "");

struct SeatedDevice {
    std::string label;  // the custom id it logged in with
    std::string id;     // its account id: player id and nick name
    std::unique_ptr<headless::HeadlessDevice> device;
    IRealtime* realtime = nullptr;
    bool autoPlay = true;  // the scripted player presses the die and a pawn
    // Boards seen at every turn start, in order.
    std::vector<BoardSnapshot> turnBoards;
    std::vector<int> turnPlayers;  // whose turn began at each of them
    bool observing = false;
    std::mt19937 choice;
};

class MatchWorld {
public:
    explicit MatchWorld(MatchPlan plan);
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
    void loadScene(int device);
    // Whether a log line was seen since the world started (every device logs into one capture).
    int logCount(const std::string& text) const { return log_.count(text); }
    void clearLog() { log_.clear(); }
    // The device whose player has this player index.
    int deviceOf(int playerIndex);
    // Sends an event from a device's realtime client, whatever it claims (forgery tests).
    void raiseFrom(int device, int code, EventPayload payload);

    testsupport::SeededCrypto seeded{1};
    headless::VirtualClock clock;
    inproc::Services services;
    std::vector<SeatedDevice> devices;
    MatchPlan plan;

private:
    LogCapture log_;
    void connect();
    void seed(SeatedDevice& d);
    void act(SeatedDevice& d);
};

}  // namespace ludo::test
