// Building and reading one simulated match.
#include "app/sim/SimWorld.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/sim/CutProxy.h"
#include "config/EnumPhoton.h"
#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "match/GameGUIController.h"
#include "match/GameSceneLayout.h"
#include "match/SeatingRules.h"
#include "platform/Backend.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/inproc/InprocClients.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetChat.h"
#include "platform/net/NetRealtime.h"
#include "rules/BoardBuilder.h"
#include "rules/LudoGameController.h"

namespace ludo::sim {

namespace {

constexpr const char* kGameVersion = "1.0";

// The node device `rank` plays on: the nodes of a comma-separated list in turn.
std::string nodeFor(const std::string& servers, int rank) {
    std::vector<std::string> nodes;
    std::size_t from = 0;
    for (;;) {
        auto cut = servers.find(',', from);
        nodes.push_back(servers.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
        if (cut == std::string::npos) break;
        from = cut + 1;
    }
    return nodes[static_cast<std::size_t>(rank) % nodes.size()];
}

// Logs the custom ids in with clients of no device, only to learn their account ids.
std::vector<std::string> accountIdsOf(inproc::Services& services, headless::VirtualClock& clock,
                                      const std::string& server, const std::vector<std::string>& customIds) {
    std::vector<std::string> ids(customIds.size());
    std::vector<std::unique_ptr<IBackend>> clients;
    int answered = 0;
    for (std::size_t i = 0; i < customIds.size(); ++i) {
        if (server.empty()) {
            inproc::ClientOptions co;
            co.timeSource = [&clock] { return clock.now(); };
            clients.push_back(std::move(inproc::makeClients(services, co).backend));
        } else {
            net::NetOptions no;
            net::setServerAddress(no, nodeFor(server, static_cast<int>(i)));
            clients.push_back(std::make_unique<net::NetBackend>(no));
        }
        clients.back()->loginWithCustomId(customIds[i], true, [&ids, &answered, i](const LoginResult& r) {
            ids[i] = r.accountId;
            ++answered;
        }, [&answered](const ServiceError&) { ++answered; });
    }
    // In process the answers come at the next poll; over the network within the request time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int round = 0; round < 10 || (!server.empty() && answered < static_cast<int>(clients.size())); ++round) {
        for (auto& c : clients) c->poll();
        if (std::chrono::steady_clock::now() > deadline) break;
        if (!server.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return ids;
}

}  // namespace

SimWorld::SimWorld(WorldConfig config, inproc::Services& services, headless::VirtualClock& c)
    : clock(c), config_(std::move(config)), services_(services) {
    if (!config_.server.empty()) clock.setPacer([this](double next) { settleWire(next); });
}

SimWorld::Wire SimWorld::wire() const {
    Wire w;
    for (const auto& h : humans) {
        if (!h.netRealtime) continue;
        w.traffic += h.netRealtime->traffic();
        w.relaysExpected += h.netRealtime->relaysExpected();
        w.eventsReceived += h.netRealtime->eventsReceived();
        w.otherCommands += h.netRealtime->otherCommandsSent();
        w.opening = w.opening || h.netRealtime->opening();
    }
    return w;
}

void SimWorld::settleWire(double next) {
    using Clock = std::chrono::steady_clock;
    constexpr double kSetupSpeed = 20;  // virtual seconds per wall second before the match runs
    if (!playing_ && lastStep_ >= 0 && next > lastStep_)
        std::this_thread::sleep_for(std::chrono::duration<double>((next - lastStep_) / kSetupSpeed));
    if (cutPace_) {
        const auto due = cutPace_->wallStart + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>((next - cutPace_->virtualStart) / kCutTimeScale));
        if (due > Clock::now()) std::this_thread::sleep_until(due);
    }
    lastStep_ = next;
    bool asking = false;
    for (const auto& h : humans) asking = asking || (h.netBackend && h.netBackend->pending() > 0);
    // A backend answer completes only in a frame's poll: let frames run, at a walking pace.
    if (asking) std::this_thread::sleep_for(std::chrono::microseconds(300));
    Wire now = wire();
    if (!now.opening && now.traffic == settled_.traffic) return;  // nothing sent or received since the last look
    // Events are relayed to the other members of the room and to no one else, so once every
    // copy that the events sent should make has arrived, nothing is on its way: virtual time
    // may move on at once. Any other command (joining, leaving, a property, a connection) makes
    // answers this side cannot count; then the wire must be quiet for a while. flush moves
    // bytes only and calls nobody back, so no device's frame runs meanwhile.
    const bool counted = now.otherCommands == settled_.otherCommands && !now.opening;
    // The copies still owed since the last look. Every look ends owing nothing: a count that was
    // wrong (a member had left on the server before the sender knew) ends with the time limit
    // and is not carried on.
    const auto owed = [&] {
        const auto expected = now.relaysExpected - settled_.relaysExpected;
        const auto received = now.eventsReceived - settled_.eventsReceived;
        return expected > received ? expected - received : 0;
    };
    const auto start = Clock::now();
    auto quietSince = start;
    auto last = now.traffic;
    while (Clock::now() - start < std::chrono::milliseconds(now.opening ? 500 : 50)) {
        if (counted && owed() == 0) break;
        // A connection's own callbacks (a cut noticed, the listeners told) run for its device.
        for (auto& h : humans) {
            if (!h.netRealtime) continue;
            Device::Scope scope(*h.device);
            h.netRealtime->flush();
        }
        now = wire();
        const auto t = Clock::now();
        if (now.traffic != last) {
            last = now.traffic;
            quietSince = t;
        } else if (!counted && t - quietSince >= std::chrono::milliseconds(1) && !now.opening) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    settled_ = now;
}

SimWorld::~SimWorld() {
    if (!config_.server.empty()) clock.setPacer({});
    for (auto& h : humans) {
        if (!h.device) continue;
        clock.remove(*h.device);
    }
}

SimHuman& SimWorld::addHuman(int rank) {
    SimHuman h;
    headless::HeadlessOptions ho;
    ho.name = "sim-" + std::to_string(rank);
    ho.seed = config_.seed * 1000003u + static_cast<std::uint64_t>(rank) * 7919u + 1;
    // Devices run different frame steps: agreement must never rest on frame timing.
    static constexpr float kStepFactor[4] = {1.0f, 0.73f, 1.29f, 0.51f};
    ho.step = config_.step * kStepFactor[rank % 4];
    h.device = std::make_unique<headless::HeadlessDevice>(ho);
    inproc::ClientOptions co;
    co.latency = config_.latency;
    co.jitter = config_.jitter;
    co.seed = config_.seed * 6364136223846793005ull + static_cast<std::uint64_t>(rank) + 1;
    if (config_.server.empty()) {
        inproc::install(*h.device, services_, co);
    } else {
        // Every device on connections of its own; what it receives waits out the emulated
        // latency in its own time, on top of the real network's.
        net::NetOptions no;
        net::setServerAddress(no, nodeFor(config_.server, rank));
        Device* d = h.device.get();
        no.timeSource = [d] { return d->engine().timeExact(); };
        no.receiveLatency = co.latency;
        no.receiveJitter = co.jitter;
        no.receiveSeed = co.seed;
        auto backend = std::make_unique<net::NetBackend>(no);
        h.netBackend = backend.get();
        h.device->setService<IBackend>(std::move(backend));
        auto realtimeOptions = no;
        if (config_.cuttable) {
            // Dropped and closed at once: the sim cuts between frames, when the wire is quiet.
            proxies_.resize(static_cast<std::size_t>(rank) + 1);
            proxies_[rank] = std::make_unique<CutProxy>(std::stoi(no.port), 0);
            net::setServerAddress(realtimeOptions, proxies_[rank]->address());
        }
        auto realtime = std::make_unique<net::NetRealtime>(realtimeOptions);
        h.netRealtime = realtime.get();
        h.device->setService<IRealtime>(std::move(realtime));
        h.device->setService<IChat>(std::make_unique<net::NetChat>(no));
    }
    h.realtime = h.device->service<IRealtime>();
    // The last device may be one that does not know checked dice.
    if (!config_.checkedDice || (config_.uncheckedDevice && rank == config_.humans - 1))
        h.realtime->setCheckedDiceSupported(false);
    clock.add(*h.device, ho.step);
    humans.push_back(std::move(h));
    return humans.back();
}

bool SimWorld::connect() {
    if (config_.road) return connectByRoad();
    std::vector<std::string> customIds;
    for (int k = 0; k < config_.humans; ++k) customIds.push_back("sim-" + config_.tag + "-" + std::to_string(k));
    auto ids = accountIdsOf(services_, clock, config_.server, customIds);
    for (auto& id : ids)
        if (id.empty()) return false;
    // Player index order: ids of people sort before every bot id ("_" follows digits and
    // capitals), so the humans take indexes 0..H-1 in id order.
    std::vector<int> order(customIds.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return seating::compareIds(ids[a], ids[b]) < 0; });

    for (int rank = 0; rank < config_.humans; ++rank) addHuman(rank).customId = customIds[order[rank]];

    const std::string app = StaticStrings::PhotonAppID;
    for (auto& h : humans) {
        auto* backend = h.device->service<IBackend>();
        auto* rt = h.realtime;
        SimHuman* hp = &h;
        backend->loginWithCustomId(h.customId, true, [hp, backend, rt, app](const LoginResult& r) {
            hp->id = r.accountId;
            backend->getRealtimeToken(app, [hp, rt, app](const std::string& token) {
                rt->connect(RealtimeAuth{hp->id, token, hp->id}, app, kGameVersion);
            }, nullptr);
        }, nullptr);
    }
    auto all = [&](auto pred) {
        for (auto& h : humans)
            if (!pred(h)) return false;
        return true;
    };
    if (!clock.runUntil([&] { return all([](SimHuman& h) { return h.realtime->isConnected(); }); }, 60)) return false;
    const std::string roomName = "sim-room-" + config_.tag;
    RoomOptions options;
    options.maxPlayers = config_.humans;
    options.isVisible = false;
    // The service draws the bots' dice into this schedule when the match starts (checked dice).
    options.customProperties["bt"] = room::encodeBotSchedule(config_.schedule);
    humans[0].realtime->createRoom(roomName, options);
    if (!clock.runUntil([&] { return humans[0].realtime->isInRoom(); }, 60)) return false;
    for (std::size_t i = 1; i < humans.size(); ++i) humans[i].realtime->joinRoom(roomName);
    if (!clock.runUntil([&] {
            return all([&](SimHuman& h) {
                return h.realtime->isInRoom() && h.realtime->currentRoom()->playerCount() == config_.humans;
            });
        }, 60))
        return false;
    // The full room is closed by its master, as matchmaking does: the match starts, and with
    // every device playing checked dice the service opens its draws.
    humans[0].realtime->setRoomOpen(false);
    // Every device reads the bots' schedule once, at the match's start (seed()): with checked
    // dice it must be the service's, which comes just before the draws open. A room with a
    // device that does not know them never opens draws; the short wait only lets it settle.
    const bool allChecked = config_.checkedDice && !config_.uncheckedDevice;
    const bool opened = clock.runUntil([&] {
        return all([](SimHuman& h) {
            auto* d = h.realtime->checkedDice();
            return d == nullptr || d->active();
        });
    }, allChecked ? 60 : 10);
    return opened || !allChecked;
}

void SimWorld::seed(SimHuman& h) {
    Device::Scope scope(*h.device);
    auto& engine = h.device->engine();
    registerGameScene(engine);
    engine.registerScene("MenuScene", [](Engine&) {});
    auto& gm = GameManager::Instance();
    gm.mode = config_.mode;
    gm.type = config_.seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    gm.requiredPlayers = config_.seats;
    gm.payoutCoins = config_.fee;
    gm.firstPlayerInGame = config_.firstPlayer;
    gm.nameMy = "Player " + h.customId;
    gm.opponentsIDs = GameManager::emptySlots();
    gm.opponentsNames = GameManager::emptySlots();
    gm.opponentsAvatars = GameManager::emptySlots();
    int slot = 0;
    for (auto& other : humans) {
        if (&other == &h) continue;
        gm.opponentsIDs[slot] = other.id;
        gm.opponentsNames[slot] = "Player " + other.customId;
        ++slot;
    }
    // Bots take the slots no person filled, the same slots on every device.
    for (; slot < config_.seats - 1; ++slot) {
        gm.opponentsIDs[slot] = "_BOT" + std::to_string(slot);
        gm.opponentsNames[slot] = "Bot " + std::to_string(slot);
    }
    // Every device reads the schedule from the room's text, as it would on joining (or, with
    // checked dice, when the service drew it).
    std::string text = room::encodeBotSchedule(config_.schedule);
    if (const auto* r = h.realtime->currentRoom())
        if (auto it = r->customProperties.find("bt"); it != r->customProperties.end())
            if (const auto* t = std::get_if<std::string>(&it->second)) text = *t;
    auto schedule = room::parseBotSchedule(text);
    gm.botDiceValues = schedule ? schedule->diceValues : std::vector<int>{};
    gm.botDelays = schedule ? schedule->delays : std::vector<float>{};
    // Stands in for the online manager, which counts ready players for the whole process.
    auto* device = h.device.get();
    h.realtime->addEventHandler([device](const RealtimeEvent& e) {
        if (e.code != code(EnumPhoton::ReadyToPlay)) return;
        Device::Scope s(*device);
        ++GameManager::Instance().readyPlayersCount;
    });
}

bool SimWorld::startMatch() {
    if (config_.road) return startMatchByRoad();
    for (auto& h : humans) seed(h);
    for (auto& h : humans) h.device->engine().loadScene(kGameSceneName);
    playing_ = clock.runUntil([&] { return allStarted(); }, 10);
    return playing_;
}

bool SimWorld::allStarted() const {
    for (int i = 0; i < static_cast<int>(humans.size()); ++i) {
        auto* g = gui(i);
        if (!g || !g->started()) return false;
    }
    return true;
}

GameGUIController* SimWorld::gui(int i) const {
    if (i < 0 || i >= static_cast<int>(humans.size()) || humans[i].left) return nullptr;
    const auto& h = humans[i];
    if (!h.gui) h.gui = Handle<GameGUIController>(findGameGUIController(h.device->engine()));
    return h.gui.get();
}

LudoGameController* SimWorld::rules(int i) const {
    if (i < 0 || i >= static_cast<int>(humans.size()) || humans[i].left) return nullptr;
    const auto& h = humans[i];
    if (!h.rules) {
        auto* o = h.device->engine().find(kRulesObject);
        h.rules = Handle<LudoGameController>(o ? o->getComponent<LudoGameController>() : nullptr);
    }
    return h.rules.get();
}

BoardSnapshot SimWorld::board(int i) const {
    Device::Scope scope(*humans[i].device);
    return takeBoardSnapshot();
}

void SimWorld::board(int i, BoardSnapshot& into) const {
    Device::Scope scope(*humans[i].device);
    takeBoardSnapshot(into);
}

std::vector<int> SimWorld::placings(int i) const {
    std::vector<int> out;
    auto* g = gui(i);
    if (!g) return out;
    for (auto& p : g->playersFinished) out.push_back(g->GetPlayerPosition(p->id));
    return out;
}

bool SimWorld::finishWindowOpen(int i) const {
    auto* g = gui(i);
    return g && g->FinishWindowActive;
}

int SimWorld::reference() const {
    for (int i = 0; i < static_cast<int>(humans.size()); ++i)
        if (!humans[i].left) return i;
    return -1;
}

bool SimWorld::consistent() const {
    const int ref = reference();
    if (ref < 0) return true;
    const auto refBoard = board(ref);
    const auto refPlacings = placings(ref);
    const int refCurrent = gui(ref) ? gui(ref)->currentPlayerIndex : -1;
    for (int i = ref + 1; i < static_cast<int>(humans.size()); ++i) {
        if (humans[i].left) continue;
        if (!board(i).sameBoardAs(refBoard) || placings(i) != refPlacings) return false;
        if (!gui(i) || gui(i)->currentPlayerIndex != refCurrent) return false;
    }
    return true;
}

void SimWorld::cut(int i) {
    if (i < 0 || i >= static_cast<int>(proxies_.size()) || !proxies_[i]) return;
    // What the devices sent in the frame just run is on its way first; the cut then loses only
    // what comes after it.
    settleWire(clock.now());
    proxies_[i]->cut();
    cutPace_ = CutPace{clock.now(), std::chrono::steady_clock::now()};
    // The device notices before its next frame, as a phone whose line drops while nobody
    // touches it: a move made between the cut and the notice would be lost for good.
    auto& h = humans[i];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (h.netRealtime && !h.netRealtime->isReconnecting() && h.netRealtime->isInRoom() &&
           std::chrono::steady_clock::now() < until) {
        Device::Scope scope(*h.device);
        h.netRealtime->poll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void SimWorld::restore(int i) {
    if (i < 0 || i >= static_cast<int>(proxies_.size()) || !proxies_[i]) return;
    proxies_[i]->restore();
}

void SimWorld::leave(int i) {
    auto* g = gui(i);
    if (!g) return;
    Device::Scope scope(*humans[i].device);
    // Having finished, the first press shows the placings; the second leaves.
    const bool finished = g->iFinished;
    g->LeaveGame(false);
    if (finished) g->LeaveGame(true);
    humans[i].left = true;
}

}  // namespace ludo::sim
