// One random match.
#include "app/sim/SimMatch.h"

#include <nlohmann/json.hpp>
#include <chrono>
#include <random>
#include <thread>

#include "app/sim/SeededRandomBytes.h"
#include "app/sim/SimWorld.h"
#include "config/GameManager.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "base/Log.h"
#include "platform/Realtime.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPawnController.h"

namespace ludo::sim {

namespace {

// A person at one device: decides once per thing to do (the die, or a choice of pawns), then
// acts after a think, unless the decision was to let the timer play.
struct ScriptedPlayer {
    std::mt19937_64 rng;
    enum class Wait { Nothing, Die, Pawns } waitingFor = Wait::Nothing;
    bool leaveToTimer = false;
    double actAt = 0;
    int pawn = -1;
};

std::string shownId(const GameGUIController& g, int index) {
    const auto& p = g.playerObjects[index];
    return p->isBot ? p->id : "H" + std::to_string(index);
}

// Every device still in the room holds the match's draw record, which must verify and agree.
void checkDraws(SimWorld& w, MatchResult& r) {
    bool first = true;
    for (int i = 0; i < static_cast<int>(w.humans.size()); ++i) {
        if (w.humans[i].left) continue;
        auto* dice = w.humans[i].realtime->checkedDice();
        if (!dice || dice->record().kind != "checked") {
            if (first) return;  // the room played as before
            r.drawsFailure = "device " + std::to_string(i) + " did not play checked dice";
            r.drawsVerified = false;
            return;
        }
        const auto& record = dice->record();
        auto v = dice::verify(record);
        if (first) {
            r.drawsChecked = true;
            r.drawsVerified = v.ok;
            r.rollsVerified = v.rollsChecked;
            r.drawRecord = json::dump(dice::toJson(record));
            if (!v.ok) r.drawsFailure = "device " + std::to_string(i) + ": " + v.reason;
            first = false;
        } else if (!v.ok || v.rollsChecked != r.rollsVerified) {
            r.drawsVerified = false;
            if (r.drawsFailure.empty())
                r.drawsFailure = "device " + std::to_string(i) + ": " + (v.ok ? "another count of rolls" : v.reason);
        }
    }
}

void act(SimWorld& w, int human, ScriptedPlayer& sp, const MatchOptions& o) {
    auto* g = w.gui(human);
    if (!g || !g->AllPlayersReady || g->FinishWindowActive || g->playerObjects.empty()) return;
    Device::Scope scope(*w.humans[human].device);
    const double now = w.clock.now();
    auto& me = *g->playerObjects[g->myIndex];
    ScriptedPlayer::Wait state = ScriptedPlayer::Wait::Nothing;
    std::vector<int> lit;
    auto* rules = w.rules(human);
    if (g->currentPlayerIndex == g->myIndex) {
        if (me.dice && me.dice->button && me.dice->button->interactable()) {
            state = ScriptedPlayer::Wait::Die;
        } else if (rules && rules->boardAtRest()) {
            for (int i = 0; i < static_cast<int>(me.pawns.size()); ++i)
                if (me.pawns[i] && me.pawns[i]->isHighlighted()) lit.push_back(i);
            if (!lit.empty()) state = ScriptedPlayer::Wait::Pawns;
        }
    }
    if (state != sp.waitingFor) {
        sp.waitingFor = state;
        if (state == ScriptedPlayer::Wait::Nothing) return;
        sp.leaveToTimer = std::uniform_real_distribution<double>(0, 1)(sp.rng) < o.timerShare;
        sp.actAt = now + std::uniform_real_distribution<double>(o.thinkMin, o.thinkMax)(sp.rng);
        if (state == ScriptedPlayer::Wait::Pawns)
            sp.pawn = lit[std::uniform_int_distribution<std::size_t>(0, lit.size() - 1)(sp.rng)];
        return;
    }
    if (state == ScriptedPlayer::Wait::Nothing || sp.leaveToTimer || now < sp.actAt) return;
    if (state == ScriptedPlayer::Wait::Die) {
        me.dice->button->click();
    } else if (sp.pawn >= 0 && me.pawns[sp.pawn] && me.pawns[sp.pawn]->isHighlighted()) {
        if (auto* b = me.pawns[sp.pawn]->gameObject().getComponent<Button>()) b->click();
    }
    sp.leaveToTimer = true;  // acted: wait for the next thing to do
}

}  // namespace

MatchResult playMatch(const MatchOptions& o, std::uint64_t seed, inproc::Services& services,
                      headless::VirtualClock& clock) {
    MatchResult r;
    r.seed = seed;
    r.mode = o.mode;
    r.seats = o.seats;
    std::mt19937_64 rng(seed);

    WorldConfig wc;
    wc.mode = o.mode;
    wc.seats = o.seats;
    wc.humans = o.humans;
    wc.latency = o.latency;
    wc.jitter = o.jitter;
    wc.step = o.step;
    wc.seed = seed;
    wc.tag = std::to_string(seed) + "-" + std::to_string(clock.now());
    wc.firstPlayer = std::uniform_int_distribution<int>(0, o.seats - 1)(rng);
    const float turnTime = 20.0f;
    for (int i = 0; i < 100; ++i) {
        wc.schedule.diceValues.push_back(std::uniform_int_distribution<int>(1, 6)(rng));
        const float lo = room::minBotDelay(turnTime), hi = room::maxBotDelay(turnTime);
        // Written with two decimals, as a room property carries them.
        const float d = std::round(std::uniform_real_distribution<float>(lo, hi)(rng) * 100.0f) / 100.0f;
        wc.schedule.delays.push_back(d);
    }
    wc.road = o.road;
    wc.server = o.server;
    wc.uncheckedDevice = o.uncheckedDevice;
    // Accounts, rooms and tokens follow the match's seed.
    seedRandomBytes(seed);
    // On the road the accounts and rooms of earlier matches must not be met again.
    std::optional<inproc::Services> own;
    if (o.road && o.server.empty()) {
        inproc::ServicesOptions so;
        so.timeSource = [&clock] { return clock.now(); };
        own.emplace(so);
    }
    SimWorld w(wc, own ? *own : services, clock);
    if (!w.connect() || !w.startMatch()) return r;
    const double start = clock.now();

    std::vector<ScriptedPlayer> players(w.humans.size());
    for (std::size_t i = 0; i < players.size(); ++i) players[i].rng.seed(seed * 31 + i + 17);
    int leaver = -1, leaveTurn = 0;
    if (std::uniform_real_distribution<double>(0, 1)(rng) < o.leaveRate) {
        leaver = std::uniform_int_distribution<int>(0, o.humans - 1)(rng);
        leaveTurn = std::uniform_int_distribution<int>(1, 150)(rng);
    }
    int reference = leaver == 0 && o.humans > 1 ? 1 : 0;

    // Rolls and turns are counted on the reference device; captures from its boards at turn
    // changes (a pawn of a player still in the match back in base).
    Device* refDevice = w.humans[reference].device.get();
    LogSink counter([&](std::string_view line) {
        if (Device::currentOrNull() == refDevice && line == "Set dice value called") ++r.rolls;
    });
    int leaverTurns = 0, leaverLast = -1;
    std::optional<BoardSnapshot> lastBoard;
    // Some boards can never change again (in Quick and Master a player must capture before his
    // pawns enter the home column, and pawns parked before it may never meet an opponent).
    int lastChange = 0;
    bool stalled = false;
    bool observing = false;
    // Every device sees the same board when a turn starts, before the new turn acts.
    auto turnStarted = [&](int) {
        auto* g = w.gui(reference);
        if (!g) return;
        ++r.turns;
        auto b = w.board(reference);
        if (!lastBoard || !b.sameBoardAs(*lastBoard)) lastChange = r.turns;
        if (lastBoard) {
            for (std::size_t p = 0; p < b.players.size() && p < lastBoard->players.size(); ++p) {
                auto* frame = g->frameOf(static_cast<int>(p));
                if (!frame || (!frame->Active && !frame->finished)) continue;
                for (int k = 0; k < 4; ++k)
                    if (lastBoard->players[p].pawns[k].position >= 0 && b.players[p].pawns[k].position < 0)
                        ++r.captures;
            }
        }
        lastBoard = b;
    };
    auto observe = [&] {
        if (auto* g = w.gui(reference); g && !observing) {
            observing = true;
            g->turnStartObserver = turnStarted;
        }
        if (leaver >= 0 && !w.humans[leaver].left) {
            if (auto* g = w.gui(leaver); g && g->AllPlayersReady) {
                if (g->currentPlayerIndex != leaverLast) {
                    leaverLast = g->currentPlayerIndex;
                    ++leaverTurns;
                }
                auto* rules = w.rules(leaver);
                if (leaverTurns >= leaveTurn && rules && rules->boardAtRest()) {
                    r.left = shownId(*g, g->myIndex);
                    w.leave(leaver);
                }
            }
        }
    };
    auto done = [&] {
        for (int i = 0; i < static_cast<int>(w.humans.size()); ++i)
            if (!w.humans[i].left && !w.finishWindowOpen(i)) return false;
        return true;
    };
    r.finished = clock.runUntil([&] {
        observe();
        if (r.turns - lastChange > o.stallTurns) {
            stalled = true;
            return true;
        }
        for (std::size_t i = 0; i < w.humans.size(); ++i)
            if (!w.humans[i].left) act(w, static_cast<int>(i), players[i], o);
        return done();
    }, o.limitSeconds);
    if (stalled) r.finished = false;
    r.stalled = stalled;
    r.gameSeconds = clock.now() - start;
    // Let the last walks and events land everywhere before comparing, and the service's seed,
    // revealed once the match is over on every device, reach them.
    clock.advance(3);
    clock.runUntil([&] {
        for (const auto& h : w.humans) {
            if (h.left) continue;
            const auto* d = h.realtime->checkedDice();
            if (d && d->record().kind == "checked" && d->record().serviceSeed.empty()) {
                // Over the network the answer takes real time, which virtual time must wait for.
                if (!o.server.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return false;
            }
        }
        return true;
    }, 30);
    r.consistent = w.consistent();
    if (!r.consistent) {
        // What each device ended with, to see where they part.
        for (int i = 0; i < static_cast<int>(w.humans.size()); ++i) {
            if (w.humans[i].left) continue;
            std::string placed;
            for (int p : w.placings(i)) placed += std::to_string(p) + " ";
            r.devicesSeen.push_back("device " + std::to_string(i) + " current " +
                                    std::to_string(w.gui(i) ? w.gui(i)->currentPlayerIndex : -1) + " placings " +
                                    placed + "\n" + w.board(i).describe());
        }
    }
    checkDraws(w, r);
    if (w.reference() >= 0) r.debugBoard = w.board(w.reference()).describe();
    const int ref = w.reference();
    if (auto* g = w.gui(ref))
        for (int p : w.placings(ref)) r.placings.push_back(shownId(*g, p));
    return r;
}

std::string toJsonLine(const MatchResult& r) {
    nlohmann::ordered_json draws;
    draws["checked"] = r.drawsChecked;
    if (r.drawsChecked) draws["verified"] = r.drawsVerified;
    if (r.drawsChecked) draws["rolls"] = r.rollsVerified;
    if (!r.drawsFailure.empty()) draws["failure"] = r.drawsFailure;
    nlohmann::ordered_json j;
    j["seed"] = r.seed;
    j["mode"] = std::string(toString(r.mode));
    j["seats"] = r.seats;
    j["placings"] = r.placings;
    j["turns"] = r.turns;
    j["rolls"] = r.rolls;
    j["captures"] = r.captures;
    j["game_seconds"] = std::round(r.gameSeconds * 10.0) / 10.0;
    j["consistent"] = r.consistent;
    if (!r.finished) j["finished"] = false;
    if (r.stalled) j["stalled"] = true;
    if (r.stalled) j["board"] = r.debugBoard;
    if (!r.devicesSeen.empty()) j["devices"] = r.devicesSeen;
    if (!r.left.empty()) j["left"] = r.left;
    j["draws"] = draws;
    return j.dump();
}

}  // namespace ludo::sim
