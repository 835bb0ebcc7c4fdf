// One simulated match: a device per human seat on the in-process services and one virtual
// clock, logged in and seated in one room, the shared state seeded as matchmaking would leave it
// (opponents, bots, bot schedule, first player), and the game scene loaded everywhere. Humans
// are ordered by player index: the backend draws account ids, so the sim logs everyone in once
// to learn the order and then builds the devices in that order, which makes a run depend on the
// seed alone.
//
// On the road (WorldConfig::road) the shared state is not seeded: every human is a device with
// fresh preferences that does a guest login, asks for a quick match at one table, meets the
// others by matchmaking and gets bots from the room's fill-in, as a player would (SimRoad.cpp).
// The humans then stay in the order they asked for the match; account ids, and with them the
// player indexes, follow the seed through the simulator's seeded random source.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/MyGameType.h"
#include "platform/engine/Handle.h"
#include "match/RoomProperties.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/VirtualClock.h"
#include "platform/inproc/InprocServices.h"
#include "rules/BoardSnapshot.h"

namespace ludo {
class GameGUIController;
class IRealtime;
class LudoGameController;
}  // namespace ludo

namespace ludo::net {
class NetBackend;
class NetRealtime;
}

namespace ludo::sim {

class CutProxy;

struct WorldConfig {
    MyGameMode mode = MyGameMode::Classic;
    int seats = 4;
    int humans = 2;
    double latency = 0.05;
    double jitter = 0.02;
    float step = 0.1f;  // the first device's frame step; the others run steps near it
    std::uint64_t seed = 1;
    int firstPlayer = 0;
    room::BotSchedule schedule;
    int fee = 100;
    std::string tag = "m";  // makes custom ids and the room name unique in the services
    // Start through guest login and matchmaking instead of seeding (the fields firstPlayer,
    // schedule and fee are then the room's own).
    bool road = false;
    // host:port of a ludo-server to play against over the network clients; empty: the
    // in-process services. Latency and jitter are then applied on receipt, in device time.
    // Several nodes of one deployment, comma-separated: the devices are spread over them in turn.
    std::string server;
    // Over the network: every device's realtime connection goes through a proxy of its own
    // that can cut the line (cut, restore).
    bool cuttable = false;
    // The last human's device does not play checked dice.
    bool uncheckedDevice = false;
    // Off: no device plays checked dice (scripted replays choose every roll).
    bool checkedDice = true;
};

// While a line is cut, virtual time runs at most this many times faster than the wall clock,
// so that the service's grace (wall time) and the clients' patience (device time) keep their
// proportion: the sim's own server holds a seat for 20 s / kCutTimeScale.
inline constexpr double kCutTimeScale = 20;

struct SimHuman {
    std::string customId;  // on the road: the guest id the login stored in the preferences
    std::string id;  // account id: player id and nick name
    std::unique_ptr<headless::HeadlessDevice> device;
    IRealtime* realtime = nullptr;
    net::NetRealtime* netRealtime = nullptr;  // the same clients, when they are the network's
    net::NetBackend* netBackend = nullptr;
    bool left = false;
    // Found once the game scene runs; read as empty when the scene is gone.
    mutable Handle<GameGUIController> gui;
    mutable Handle<LudoGameController> rules;
};

class SimWorld {
public:
    SimWorld(WorldConfig config, inproc::Services& services, headless::VirtualClock& clock);
    ~SimWorld();

    // Logs in, connects and seats every human; false when the services refused. On the road:
    // the guest login of every device, up to its menu.
    bool connect();
    // Seeds each device's shared state and loads the game scene; runs until every device has
    // started its match. On the road: the quick match, which loads the scene itself; false when
    // the people did not all meet at one table.
    bool startMatch();

    GameGUIController* gui(int human) const;
    LudoGameController* rules(int human) const;
    BoardSnapshot board(int human) const;
    void board(int human, BoardSnapshot& into) const;  // reusing the snapshot's storage
    // Player indexes in finishing order, as a device has them.
    std::vector<int> placings(int human) const;
    bool finishWindowOpen(int human) const;
    // The first human still in the room, or -1.
    int reference() const;
    // Every human still in the room holds the same board, current player and placings.
    bool consistent() const;
    // The player leaves the match as with the leave button (twice if he had finished).
    void leave(int human);
    // Cuts the line between the device and the service (every byte lost from here on, the
    // connection closed), and lets connections through again. Virtual time keeps pace with
    // the wall clock (kCutTimeScale) from the cut until endCutPace().
    void cut(int human);
    void restore(int human);
    void endCutPace() { cutPace_.reset(); }

    const WorldConfig& config() const { return config_; }
    std::vector<SimHuman> humans;
    headless::VirtualClock& clock;

private:
    // A device on the clock with its clients, its seeds and frame step following its rank.
    SimHuman& addHuman(int rank);
    void seed(SimHuman& h);
    bool connectByRoad();
    bool startMatchByRoad();
    bool allStarted() const;
    // Over the network: before virtual time moves on, lets what the devices just sent reach
    // the server and come back to the receivers' sockets, so the real network adds next to
    // nothing to the emulated latency.
    void settleWire(double next);
    // The network clients' counts, summed over the devices.
    struct Wire {
        std::uint64_t traffic = 0;
        std::uint64_t relaysExpected = 0;
        std::uint64_t eventsReceived = 0;
        std::uint64_t otherCommands = 0;
        bool opening = false;
    };
    Wire wire() const;
    Wire settled_;
    // Until every device has started its match, virtual time keeps near the wall clock: logins,
    // matchmaking and the start are a chain of answers, and their waits are short.
    bool playing_ = false;
    double lastStep_ = -1;
    WorldConfig config_;
    inproc::Services& services_;
    std::vector<std::unique_ptr<CutProxy>> proxies_;  // by rank, when cuttable
    struct CutPace {
        double virtualStart = 0;
        std::chrono::steady_clock::time_point wallStart;
    };
    std::optional<CutPace> cutPace_;
};

}  // namespace ludo::sim
