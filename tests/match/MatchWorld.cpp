// Multi-device match harness.
#include "MatchWorld.h"

#include <algorithm>

#include "config/EnumPhoton.h"
#include "config/StaticStrings.h"
#include "platform/Backend.h"
#include "platform/inproc/InprocClients.h"
#include "match/GameSceneLayout.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "rules/GameDiceController.h"
#include "rules/LudoPawnController.h"

namespace ludo::test {

namespace {

// Runs a whole match between simulated devices on one virtual clock. The constructor creates the
// devices, connect() logs them in and gathers them in one room, and seed() fills each device's
// GameManager. Time then advances through runUntil(), which lets act() play for every device
// before it tests the condition. act() also records the board at each turn start, and
// turnBoardsAgree() compares these records later. Code that touches a device's shared state first
// opens a Device::Scope, since GameManager::Instance() depends on it. The services take their time
// from the same clock.
inproc::ServicesOptions servicesOptions(headless::VirtualClock& clock) {
    inproc::ServicesOptions o;
    o.timeSource = [&clock] { return clock.now(); };
    return o;
}

}  // namespace

// Members are initialised in the order the header declares them. The clock therefore exists before
// the services that read it, and s.seed is read before s is moved into plan.
MatchWorld::MatchWorld(MatchPlan s) : seeded(s.seed), services(servicesOptions(clock)), plan(std::move(s)) {
    int n = 0;
    for (const auto& label : plan.humans) {
        SeatedDevice d;
        d.label = label;
        // A device without an entry in steps uses the common step, so the list may be shorter than
        // the number of humans.
        const float step = n < static_cast<int>(plan.steps.size()) ? plan.steps[n] : plan.step;
        // Each device gets its own seed: with plan seed 7 the first two get 217 and 218. The same
        // plan repeats the same run.
        d.device = std::make_unique<headless::HeadlessDevice>(
            headless::HeadlessOptions{label, plan.seed * 31u + static_cast<std::uint32_t>(n), step, {}});
        inproc::ClientOptions co;
        co.latency = plan.latency;
        co.jitter = plan.jitter;
        co.seed = plan.seed * 7u + static_cast<std::uint64_t>(n);
        inproc::install(*d.device, services, co);
        d.realtime = d.device->service<IRealtime>();
        // This is set before connect(), so the device never joins as one that supports checked
        // dice.
        for (int u : plan.uncheckedDevices)
            if (u == n) d.realtime->setCheckedDiceSupported(false);
        d.choice.seed(plan.seed + static_cast<std::uint32_t>(n));
        // The clock is given the heap object and not the SeatedDevice, so moving d into the vector
        // does not disturb it.
        clock.add(*d.device, step);
        devices.push_back(std::move(d));
        ++n;
    }
    // Seeding needs the account ids of all devices, and those are known only after the logins in
    // connect().
    connect();
    for (auto& d : devices) seed(d);
}

void MatchWorld::connect() {
    const std::string app = StaticStrings::PhotonAppID;
    for (auto& d : devices) {
        auto* backend = d.device->service<IBackend>();
        auto* rt = d.realtime;
        // The callbacks run later, while the clock advances, so they capture pointers by value. dp
        // points into devices, which must not grow from here on.
        SeatedDevice* dp = &d;
        backend->loginWithCustomId(d.label, true, [dp, backend, rt, app](const LoginResult& r) {
            dp->id = r.accountId;
            backend->getRealtimeToken(app, [dp, rt, app](const std::string& token) {
                rt->connect(RealtimeAuth{dp->id, token, dp->id}, app, "1.0");
            }, nullptr);
        }, nullptr);
    }
    // Nothing completes until the clock runs: login, token and connection follow one another
    // inside the callbacks. The limit is in virtual seconds.
    clock.runUntil([&] {
        for (auto& d : devices)
            if (!d.realtime->isConnected()) return false;
        return true;
    }, 30);
    RoomOptions options;
    // The room has exactly one place per device, so it is full when the last one joins.
    options.maxPlayers = static_cast<int>(devices.size());
    options.isVisible = false;
    devices[0].realtime->createRoom("match-" + std::to_string(plan.seed), options);
    // The room must exist before the others can join it by name.
    clock.runUntil([&] { return devices[0].realtime->isInRoom(); }, 30);
    for (std::size_t i = 1; i < devices.size(); ++i) devices[i].realtime->joinRoom("match-" + std::to_string(plan.seed));
    // Being in the room is not enough: each device must also see the full player count, or a later
    // step could act on a partial list.
    clock.runUntil([&] {
        for (auto& d : devices)
            if (!d.realtime->isInRoom() || d.realtime->currentRoom()->playerCount() != static_cast<int>(devices.size()))
                return false;
        return true;
    }, 30);
    // The full room is closed by its master, as matchmaking does, and the match starts: with
    // every device playing checked dice, the service opens its draws.
    devices[0].realtime->setRoomOpen(false);
    // Devices without checked dice are passed over. An inactive one keeps the wait going, unless
    // the plan names unchecked devices: then the draws are not expected to open and the wait ends
    // at once.
    clock.runUntil([&] {
        for (auto& d : devices)
            if (auto* dice = d.realtime->checkedDice(); dice && !dice->active()) return plan.uncheckedDevices.size() > 0;
        return true;
    }, 5);
}

// devices is destroyed before clock, so each device is taken off the clock while it still exists.
MatchWorld::~MatchWorld() {
    for (auto& d : devices) clock.remove(*d.device);
}

// Matches by account id, using device 0's view of the player order. The result is -1 when device 0
// has no controller, when the index is out of range, and when the player is a bot.
int MatchWorld::deviceOf(int playerIndex) {
    auto* g = gui(0);
    if (!g || playerIndex < 0 || playerIndex >= static_cast<int>(g->playerObjects.size())) return -1;
    for (int i = 0; i < static_cast<int>(devices.size()); ++i)
        if (devices[i].id == g->playerObjects[playerIndex]->id) return i;
    return -1;
}

void MatchWorld::raiseFrom(int device, int code, EventPayload payload) {
    Device::Scope scope(*devices[device].device);
    devices[device].realtime->raiseEvent(code, std::move(payload));
}

// Must be called with an element of devices, after all ids are known. Opponents fill the slots
// from 0, other humans first and then bots, and together they must fit the arrays from
// emptySlots().
void MatchWorld::seed(SeatedDevice& d) {
    Device::Scope scope(*d.device);
    registerGameScene(d.device->engine());
    auto& gm = GameManager::Instance();
    gm.mode = plan.mode;
    gm.type = plan.type;
    gm.requiredPlayers = plan.requiredPlayers;
    gm.payoutCoins = plan.fee;
    gm.firstPlayerInGame = plan.firstPlayer;
    gm.nameMy = "Name " + d.label;
    gm.avatarMy = "avatar_1";
    gm.opponentsIDs = GameManager::emptySlots();
    gm.opponentsNames = GameManager::emptySlots();
    gm.opponentsAvatars = GameManager::emptySlots();
    int slot = 0;
    for (const auto& other : devices) {
        if (other.id == d.id) continue;
        gm.opponentsIDs[slot] = other.id;
        gm.opponentsNames[slot] = "Name " + other.label;
        ++slot;
    }
    // Bot ids come from the slot number. With two humans and two bots, slot 0 holds the other
    // human and the bots become _BOT1 and _BOT2. Each device has the same number of other humans,
    // so the bot ids agree everywhere.
    for (int b = 0; b < plan.bots; ++b, ++slot) {
        gm.opponentsIDs[slot] = "_BOT" + std::to_string(slot);
        gm.opponentsNames[slot] = "Bot " + std::to_string(slot);
    }
    // The bot schedule every device of the room shares.
    std::mt19937 rng(plan.seed);
    // The generator restarts from the plan seed on each call, and die values and delays are drawn
    // in turn. Changing the order of the two draws changes the whole schedule.
    gm.botDiceValues.clear();
    gm.botDelays.clear();
    for (int i = 0; i < 100; ++i) {
        gm.botDiceValues.push_back(std::uniform_int_distribution<int>(1, 6)(rng));
        gm.botDelays.push_back(std::uniform_real_distribution<float>(2.0f, 2.5f)(rng));
    }
    d.device->engine().registerScene("MenuScene", [](Engine&) {});
    // Runs after the values above are set, so a test can override them. The device index is the
    // position of d in the vector.
    if (plan.customize) plan.customize(gm, static_cast<int>(&d - devices.data()));
    // Stands in for the online manager, which counts ready players for the whole process.
    d.realtime->addEventHandler([dev = d.device.get()](const RealtimeEvent& e) {
        if (e.code == code(EnumPhoton::ReadyToPlay)) {
            Device::Scope s(*dev);
            ++GameManager::Instance().readyPlayersCount;
            GameManager::Instance().readyActorNumbers.push_back(e.sender);
        }
    });
}

// Numbers are stored as decimal text, the form in which the record keeps its values. The name and
// avatar index are fixed.
MyPlayerData recordWith(int coins, int earnings, int played, int twoWins, int fourWins,
                        const std::string& emoji, const std::string& chats) {
    UserData data;
    data[std::string(MyPlayerData::CoinsKey)].value = std::to_string(coins);
    data[std::string(MyPlayerData::TotalEarningsKey)].value = std::to_string(earnings);
    data[std::string(MyPlayerData::GamesPlayedKey)].value = std::to_string(played);
    data[std::string(MyPlayerData::TwoPlayerWinsKey)].value = std::to_string(twoWins);
    data[std::string(MyPlayerData::FourPlayerWinsKey)].value = std::to_string(fourWins);
    data[std::string(MyPlayerData::EmojiKey)].value = emoji;
    data[std::string(MyPlayerData::ChatsKey)].value = chats;
    data[std::string(MyPlayerData::PlayerName)].value = "Someone";
    data[std::string(MyPlayerData::AvatarIndexKey)].value = "0";
    return MyPlayerData(std::move(data), false);
}

void MatchWorld::loadScene(int i) { devices[i].device->engine().loadScene(kGameSceneName); }

void MatchWorld::start() {
    for (int i = 0; i < static_cast<int>(devices.size()); ++i)
        if (std::find(plan.lateDevices.begin(), plan.lateDevices.end(), i) == plan.lateDevices.end()) loadScene(i);
    // Late devices are skipped here too, or the wait would run to its limit. Because act() runs
    // before each check, the turn observer is in place by the time start() sees a device as
    // started.
    runUntil([this] {
        for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
            if (std::find(plan.lateDevices.begin(), plan.lateDevices.end(), i) != plan.lateDevices.end()) continue;
            if (!gui(i) || !gui(i)->started()) return false;
        }
        return true;
    }, 5);
}

GameGUIController* MatchWorld::gui(int i) { return findGameGUIController(devices[i].device->engine()); }

// The scope only selects which instance is returned. Callers keep using the reference after it
// closes.
GameManager& MatchWorld::manager(int i) {
    Device::Scope scope(*devices[i].device);
    return GameManager::Instance();
}

BoardSnapshot MatchWorld::board(int i) {
    Device::Scope scope(*devices[i].device);
    return takeBoardSnapshot();
}

// Ids in finishing order, or an empty list while the device has no controller.
std::vector<std::string> MatchWorld::placings(int i) {
    std::vector<std::string> out;
    if (auto* g = gui(i))
        for (auto& p : g->playersFinished) out.push_back(p->id);
    return out;
}

bool MatchWorld::finishWindowOpen(int i) {
    auto* g = gui(i);
    return g && g->FinishWindowActive;
}

// Devices that left are ignored, so the result is also true when nobody is in the room. One that
// is in the room without a scene keeps it false.
bool MatchWorld::allFinished() {
    for (int i = 0; i < static_cast<int>(devices.size()); ++i)
        if (devices[i].realtime->isInRoom() && !finishWindowOpen(i)) return false;
    return true;
}

// Every board is compared with the first device's, and with fewer than two devices in the room the
// answer is true.
bool MatchWorld::boardsAgree() {
    std::optional<BoardSnapshot> first;
    for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
        if (!devices[i].realtime->isInRoom()) continue;
        auto b = board(i);
        if (!first) first = b;
        else if (!first->sameBoardAs(b)) return false;
    }
    return true;
}

// The first device still in the room is the reference for the others. Only boards decide the
// result, and the turn players are used just for the message.
bool MatchWorld::turnBoardsAgree(std::string* why) {
    const SeatedDevice* ref = nullptr;
    for (auto& d : devices) {
        if (!d.realtime->isInRoom()) continue;
        if (!ref) {
            ref = &d;
            continue;
        }
        // The common part is compared before the counts, so a mismatch is reported at its earliest
        // turn and not merely as a difference in length.
        const std::size_t n = std::min(ref->turnBoards.size(), d.turnBoards.size());
        for (std::size_t t = 0; t < n; ++t) {
            if (!ref->turnBoards[t].sameBoardAs(d.turnBoards[t])) {
                if (why) {
                    *why = "turn " + std::to_string(t) + ": " + ref->id + " " + ref->turnBoards[t].describe() +
                           " vs " + d.id + " " + d.turnBoards[t].describe() + "turns before:";
                    // Lists up to seven turns ending at the mismatch: 3 to 9 for t = 9, but 0 to 4
                    // for t = 4. The test on t matters because t - 6 is unsigned and would wrap.
                    for (std::size_t k = t >= 6 ? t - 6 : 0; k <= t; ++k)
                        *why += " " + std::to_string(ref->turnPlayers[k]) + "/" + std::to_string(d.turnPlayers[k]);
                }
                return false;
            }
        }
        if (ref->turnBoards.size() != d.turnBoards.size()) {
            if (why) *why = "turn counts differ";
            return false;
        }
    }
    return true;
}

void MatchWorld::leave(int i) {
    Device::Scope scope(*devices[i].device);
    devices[i].realtime->leaveRoom();
}

// Makes at most one press per call, on the device's own turn. The die comes first, and pawns are
// considered only when the die cannot be pressed.
void MatchWorld::act(SeatedDevice& d) {
    if (!d.realtime->isInRoom()) return;
    Device::Scope scope(*d.device);
    auto* g = findGameGUIController(d.device->engine());
    if (!g || !g->started()) return;
    // The observer is attached before the autoPlay check, so devices that do not play by
    // themselves still record their turns. The flag keeps it from being attached again on every
    // frame.
    if (!d.observing) {
        d.observing = true;
        SeatedDevice* dp = &d;
        g->turnStartObserver = [dp](int player) {
            dp->turnBoards.push_back(takeBoardSnapshot());
            dp->turnPlayers.push_back(player);
        };
    }
    if (!d.autoPlay || g->FinishWindowActive || g->playerObjects.empty()) return;
    auto& me = *g->playerObjects[g->myIndex];
    if (g->currentPlayerIndex != g->myIndex) return;
    if (auto* die = me.dice.get(); die && die->button && die->button->interactable()) {
        die->button->click();
        return;
    }
    std::vector<LudoPawnController*> lit;
    for (auto& pawn : me.pawns)
        if (pawn && pawn->isHighlighted()) lit.push_back(pawn.get());
    // Besides meaning there is nothing to press, an empty list must not reach the draw below,
    // where size() - 1 would wrap.
    if (lit.empty()) return;
    // The choice comes from the device's own seeded generator, so a plan repeats its moves.
    auto* pick = lit[std::uniform_int_distribution<std::size_t>(0, lit.size() - 1)(d.choice)];
    if (auto* b = pick->gameObject().getComponent<Button>()) b->click();
}

// Each check lets all devices act first, so done() sees the state after their presses.
bool MatchWorld::runUntil(const std::function<bool()>& done, double limitSeconds) {
    return clock.runUntil([&] {
        for (auto& d : devices) act(d);
        return done();
    }, limitSeconds);
}

void MatchWorld::run(double seconds) {
    // A condition that never holds makes the clock run for the full time, with the scripted
    // players active.
    runUntil([] { return false; }, seconds);
}

}  // namespace ludo::test
