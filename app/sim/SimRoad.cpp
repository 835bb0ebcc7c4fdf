// Starting a simulated match the way players do: guest login on every device, a quick match at
// one table, matchmaking on the in-process services and the room's own bot fill-in.
#include <random>

#include "app/sim/SimWorld.h"
#include "config/GameManager.h"
#include "match/GameGUIController.h"
#include "match/GameSceneLayout.h"
#include "online/PlayFabManager.h"
#include "online/QuickMatchRoad.h"
#include "base/Log.h"
#include "platform/Realtime.h"
#include "platform/engine/Engine.h"

namespace ludo::sim {

namespace {

constexpr const char* kMenuScene = "MenuScene";
// Where the guest login keeps the device's custom id.
constexpr const char* kGuestIdKey = "unique_identifier";
// Login, token, master, lobby and the record each take a round trip or two.
constexpr double kLoginLimit = 60;
// The wait for people, the bots' arrivals and the start countdown.
constexpr double kTableLimit = 90;

GameManager& gameManagerOf(SimHuman& h) { return h.device->single<GameManager>(); }

}  // namespace

bool SimWorld::connectByRoad() {
    for (int k = 0; k < config_.humans; ++k) {
        SimHuman& h = addHuman(k);
        Device::Scope scope(*h.device);
        Engine& engine = h.device->engine();
        registerHeadlessRoadScenes(engine);
        registerGameScene(engine);
        engine.loadScene("LoginSplash");
    }
    auto all = [&](auto pred) {
        for (auto& h : humans)
            if (!pred(h)) return false;
        return true;
    };
    if (!clock.runUntil([&] { return all([](SimHuman& h) { return static_cast<bool>(gameManagerOf(h).playfabManager); }); }, 5))
        return false;
    // The preferences are new, so each login makes a new guest account.
    for (auto& h : humans) {
        Device::Scope scope(*h.device);
        if (!startGuestLogin()) return false;
    }
    if (!clock.runUntil([&] { return all([](SimHuman& h) { return h.device->engine().activeScene() == kMenuScene; }); },
                        kLoginLimit))
        return false;
    for (auto& h : humans) {
        h.id = gameManagerOf(h).playfabManager->PlayFabId;
        h.customId = h.device->preferences().getString(kGuestIdKey);
        h.realtime = h.device->service<IRealtime>();
    }
    return true;
}

bool SimWorld::startMatchByRoad() {
    const QuickMatchChoice choice{config_.mode, config_.seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer, 0};
    auto ask = [&](SimHuman& h) {
        Device::Scope scope(*h.device);
        return startQuickMatch(choice);
    };
    // The first finds no table and opens one; the others then find it by matchmaking, each a
    // little later than the one before, as people pressing play at about the same time.
    if (!ask(humans[0])) return false;
    if (!clock.runUntil([&] { return humans[0].realtime->isInRoom(); }, kLoginLimit)) return false;
    std::mt19937_64 rng(config_.seed * 2862933555777941757ull + 3037000493ull);
    for (std::size_t i = 1; i < humans.size(); ++i) {
        clock.advance(std::uniform_real_distribution<double>(0.0, 1.5)(rng));
        if (!ask(humans[i])) return false;
    }
    if (!clock.runUntil([&] { return allStarted(); }, kTableLimit)) return false;
    // Everyone must sit at the one table: a person who missed it plays elsewhere with bots.
    const RealtimeRoom* table = humans[0].realtime->currentRoom();
    for (auto& h : humans) {
        const RealtimeRoom* room = h.realtime->currentRoom();
        if (!table || !room || room->name != table->name) {
            log("sim: the people did not meet at one table");
            return false;
        }
    }
    playing_ = true;
    return true;
}

}  // namespace ludo::sim
