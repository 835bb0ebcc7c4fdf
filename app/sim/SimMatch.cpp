// One random match, in four steps: what the seed decides before the start (who begins, the bots'
// schedule, whether and when a person leaves), the people's play, an observer that counts on one
// device, and the result line.
#include "app/sim/SimMatch.h"

#include <nlohmann/json.hpp>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "app/sim/SeededRandomBytes.h"
#include "app/sim/SimDrop.h"
#include "app/sim/SimWorld.h"
#include "base/Log.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "platform/Realtime.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPawnController.h"

namespace ludo::sim {

namespace {

constexpr float kTurnTime = 20.0f;
constexpr int kScheduleLength = 100;
// A person who leaves does so at his own device's turn count, up to this one.
constexpr int kLatestLeaveTurn = 150;

std::string shownId(const GameGUIController& g, int index) {
    const auto& p = g.playerObjects[index];
    return p->isBot ? p->id : "H" + std::to_string(index);
}

// What a record's verdict rests on: the seeds and the draws (not when or where it was made).
bool sameDraws(const dice::DrawRecord& a, const dice::DrawRecord& b) {
    return a.kind == b.kind && a.note == b.note && a.serviceCommitment == b.serviceCommitment &&
           a.serviceSeed == b.serviceSeed && a.seats == b.seats && a.rolls == b.rolls && a.botDice == b.botDice;
}

// Every device still in the room holds the match's draw record, which must verify and agree;
// the leaver's device (leaver, or -1) holds his part of it, with the seed.
void checkDraws(SimWorld& w, MatchResult& r, int leaver, bool keepRecord) {
    if (leaver >= 0)
        if (auto* dice = w.humans[leaver].realtime->checkedDice(); dice && dice->record().kind == "checked")
            r.leaverVerified = dice::verify(dice->record()).ok;
    bool first = true;
    const dice::DrawRecord* firstRecord = nullptr;
    dice::Verdict firstVerdict;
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
        // Devices that agree hold the same draws, whose verdict is the same: recomputing every
        // die once per match is enough.
        const auto v = firstRecord && sameDraws(record, *firstRecord) ? firstVerdict : dice::verify(record);
        if (first) {
            firstRecord = &record;
            firstVerdict = v;
            r.drawsChecked = true;
            r.drawsVerified = v.ok;
            r.rollsVerified = v.rollsChecked;
            if (keepRecord) r.drawRecord = json::dump(dice::toJson(record));
            if (!v.ok) r.drawsFailure = "device " + std::to_string(i) + ": " + v.reason;
            first = false;
        } else if (!v.ok || v.rollsChecked != r.rollsVerified) {
            r.drawsVerified = false;
            if (r.drawsFailure.empty())
                r.drawsFailure = "device " + std::to_string(i) + ": " + (v.ok ? "another count of rolls" : v.reason);
        }
    }
}

// The match's draws from its seed, in this order: the first player, then the bots' dice and
// think times.
WorldConfig worldFor(const MatchOptions& o, std::uint64_t seed, double now, std::mt19937_64& rng) {
    WorldConfig wc;
    wc.mode = o.mode;
    wc.seats = o.seats;
    wc.humans = o.humans;
    wc.latency = o.latency;
    wc.jitter = o.jitter;
    wc.step = o.step;
    wc.seed = seed;
    wc.tag = std::to_string(seed) + "-" + std::to_string(now);
    wc.firstPlayer = std::uniform_int_distribution<int>(0, o.seats - 1)(rng);
    const float lo = room::minBotDelay(kTurnTime), hi = room::maxBotDelay(kTurnTime);
    for (int i = 0; i < kScheduleLength; ++i) {
        wc.schedule.diceValues.push_back(std::uniform_int_distribution<int>(1, 6)(rng));
        // Written with two decimals, as a room property carries them.
        const float d = std::round(std::uniform_real_distribution<float>(lo, hi)(rng) * 100.0f) / 100.0f;
        wc.schedule.delays.push_back(d);
    }
    wc.road = o.road;
    wc.server = o.server;
    wc.uncheckedDevice = o.uncheckedDevice;
    wc.cuttable = !o.server.empty() && o.dropRate > 0;
    return wc;
}

// What the sim reads of one device between frames. A device changes only in its own frames and
// when the sim acts on it, so a look is taken again only then: the clock steps far more often
// than any one device changes. The board's rest is read only where it decides something (the
// choice of pawns, a planned departure): a look is taken after nearly every frame.
class DeviceWatch {
public:
    enum class Offer { Nothing, Die, Pawns };
    struct Seen {
        bool ready = false;  // the match runs: the scene is up and every player is ready
        bool canAct = ready;  // ... and this player's finish window is not open
        bool finishOpen = false;
        int current = -1;
        Offer offer = Offer::Nothing;
        std::vector<int> lit;  // the highlighted pawns, when the offer is a choice of pawns
    };

    explicit DeviceWatch(SimWorld& w) : w_(w), devices_(w.humans.size()) {
        for (std::size_t i = 0; i < w.humans.size(); ++i) devices_[i].engine = &w.humans[i].device->engine();
    }

    const Seen& operator[](int human) {
        auto& d = devices_[human];
        if (const auto frames = d.engine->frameCount(); frames != d.frames) {
            d.frames = frames;
            look(human);
        }
        return d.seen;
    }
    // No pawn walks and no board action waits.
    bool atRest(int human) {
        auto* rules = rulesOf(human);
        return rules && rules->boardAtRest();
    }
    // The sim changed the device itself: look again next time.
    void touched(int human) {
        devices_[human].frames = kNever;
        ++touches_;
    }
    // How often the sim changed a device so far: a look taken before a change is stale.
    std::uint64_t touches() const { return touches_; }

private:
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};

    // What is kept of one device, side by side: the watch reads it after every frame.
    struct Watched {
        const Engine* engine = nullptr;  // the devices live as long as the world
        std::uint64_t frames = kNever;
        Seen seen;
        Handle<GameGUIController> gui;
        Handle<LudoGameController> rules;
    };

    // The device's controllers, kept while they live; none once its person left.
    GameGUIController* guiOf(int human) {
        return kept(devices_[human].gui, human, [&] { return w_.gui(human); });
    }
    LudoGameController* rulesOf(int human) {
        return kept(devices_[human].rules, human, [&] { return w_.rules(human); });
    }
    template <class T, class Find>
    T* kept(Handle<T>& handle, int human, Find find) {
        if (w_.humans[human].left) return nullptr;
        if (auto* t = handle.get()) return t;
        T* t = find();
        handle = Handle<T>(t);
        return t;
    }

    // Reads plain fields only, so no device needs to be current.
    void look(int human) {
        Seen& s = devices_[human].seen;
        s.ready = s.canAct = s.finishOpen = false;
        s.current = -1;
        s.offer = Offer::Nothing;
        s.lit.clear();
        auto* g = guiOf(human);
        if (!g) return;
        s.finishOpen = g->FinishWindowActive;
        s.ready = g->AllPlayersReady;
        s.canAct = s.ready && !s.finishOpen && !g->playerObjects.empty();
        s.current = g->currentPlayerIndex;
        if (!s.canAct || g->currentPlayerIndex != g->myIndex) return;
        lookAtOffer(human, *g, s);
    }
    // What this person is offered on his turn: most looks are at other turns, and stay short.
    [[gnu::noinline]] void lookAtOffer(int human, GameGUIController& g, Seen& s) {
        auto& me = *g.playerObjects[g.myIndex];
        if (me.dice && me.dice->button && me.dice->button->interactable()) {
            s.offer = Offer::Die;
        } else if (atRest(human)) {
            for (int i = 0; i < static_cast<int>(me.pawns.size()); ++i)
                if (me.pawns[i] && me.pawns[i]->isHighlighted()) s.lit.push_back(i);
            if (!s.lit.empty()) s.offer = Offer::Pawns;
        }
    }

    SimWorld& w_;
    std::vector<Watched> devices_;
    std::uint64_t touches_ = 0;
};

// A person at one device: decides once per thing to do (the die, or a choice of pawns), then
// acts after a think, unless the decision was to let the timer play.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(std::uint64_t seed) : rng_(seed) {}

    // Returns whether this person's finish window was open when he looked.
    bool act(SimWorld& w, DeviceWatch& watch, int human, const MatchOptions& o) {
        const auto& seen = watch[human];
        const bool finished = seen.finishOpen;
        if (!seen.canAct) return finished;
        const double now = w.clock.now();
        if (seen.offer != waitingFor_) {
            waitingFor_ = seen.offer;
            if (seen.offer == DeviceWatch::Offer::Nothing) return finished;
            leaveToTimer_ = std::uniform_real_distribution<double>(0, 1)(rng_) < o.timerShare;
            actAt_ = now + std::uniform_real_distribution<double>(o.thinkMin, o.thinkMax)(rng_);
            if (seen.offer == DeviceWatch::Offer::Pawns)
                pawn_ = seen.lit[std::uniform_int_distribution<std::size_t>(0, seen.lit.size() - 1)(rng_)];
            return finished;
        }
        if (seen.offer == DeviceWatch::Offer::Nothing || leaveToTimer_ || now < actAt_) return finished;
        auto* g = w.gui(human);
        Device::Scope scope(*w.humans[human].device);
        auto& me = *g->playerObjects[g->myIndex];
        if (seen.offer == DeviceWatch::Offer::Die) {
            me.dice->button->click();
        } else if (pawn_ >= 0 && me.pawns[pawn_] && me.pawns[pawn_]->isHighlighted()) {
            if (auto* b = me.pawns[pawn_]->gameObject().getComponent<Button>()) b->click();
        }
        watch.touched(human);
        leaveToTimer_ = true;  // acted: wait for the next thing to do
        return finished;
    }

private:
    std::mt19937_64 rng_;
    DeviceWatch::Offer waitingFor_ = DeviceWatch::Offer::Nothing;
    bool leaveToTimer_ = false;
    double actAt_ = 0;
    int pawn_ = -1;
};

// By chance one person leaves, once his own device has seen a drawn number of turns and its
// board is at rest.
class LeavePlan {
public:
    LeavePlan(const MatchOptions& o, std::mt19937_64& rng) {
        if (std::uniform_real_distribution<double>(0, 1)(rng) < o.leaveRate) {
            leaver_ = std::uniform_int_distribution<int>(0, o.humans - 1)(rng);
            turn_ = std::uniform_int_distribution<int>(1, kLatestLeaveTurn)(rng);
        }
    }
    int leaver() const { return leaver_; }

    // Whether the person leaves now; his id goes to `id`.
    bool follow(SimWorld& w, DeviceWatch& watch, std::string& id) {
        if (leaver_ < 0 || w.humans[leaver_].left) return false;
        const auto& seen = watch[leaver_];
        if (!seen.ready) return false;
        if (seen.current != lastPlayer_) {
            lastPlayer_ = seen.current;
            ++turnsSeen_;
        }
        if (turnsSeen_ < turn_ || !watch.atRest(leaver_)) return false;
        auto* g = w.gui(leaver_);
        id = shownId(*g, g->myIndex);
        w.leave(leaver_);
        watch.touched(leaver_);
        return true;
    }

private:
    int leaver_ = -1;
    int turn_ = 0;
    int turnsSeen_ = 0;
    int lastPlayer_ = -1;
};

// Counts on one device from the game's own signals: a turn at every turn start, a roll at every
// die that shows its value, and a capture for each pawn of a player still in the match that is
// back in base at a turn start when it was out at the one before. Also notes when the match
// last came nearer its end: a board can keep changing (pawns capturing each other behind a
// blockade) in a match that never ends, and a device waiting for a finish starts no turns.
class MatchObserver {
public:
    MatchObserver(SimWorld& w, int reference) : w_(w), reference_(reference), progressAt_(w.clock.now()) {}

    // Subscribes once the device's game scene is up.
    void attach() {
        if (!turnsAttached_)
            if (auto* g = w_.gui(reference_)) {
                turnsAttached_ = true;
                g->turnStartObserver = [this](int) { turnStarted(); };
            }
        if (!rollsAttached_)
            if (auto* rules = w_.rules(reference_)) {
                rollsAttached_ = true;
                rules->diceShownObserver = [this](int, int) { ++rolls; };
            }
    }
    double secondsWithoutProgress() const { return w_.clock.now() - progressAt_; }
    // Also told of every turn start, before the counting (the cut line's plan uses it).
    std::function<void(const GameGUIController&)> alsoAtTurnStart;

    int turns = 0;
    int rolls = 0;
    int captures = 0;

private:
    // Every device sees the same board when a turn starts, before the new turn acts.
    void turnStarted() {
        auto* g = w_.gui(reference_);
        if (!g) return;
        ++turns;
        if (alsoAtTurnStart) alsoAtTurnStart(*g);
        auto& b = board_;
        w_.board(reference_, b);
        if (auto p = progressOf(*g); p != progress_) {
            progress_ = std::move(p);
            progressAt_ = w_.clock.now();
        }
        if (hasLast_) {
            for (std::size_t p = 0; p < b.players.size() && p < lastBoard_.players.size(); ++p) {
                auto* frame = g->frameOf(static_cast<int>(p));
                if (!frame || (!frame->Active && !frame->finished)) continue;
                for (int k = 0; k < 4; ++k)
                    if (lastBoard_.players[p].pawns[k].position >= 0 && b.players[p].pawns[k].position < 0)
                        ++captures;
            }
        }
        std::swap(lastBoard_, board_);
        hasLast_ = true;
    }

    // What only grows: the farthest each pawn has ever been along its route (a captured pawn
    // walking its way back makes none), the players placed, and the players out of the turn order.
    std::vector<int> progressOf(const GameGUIController& g) {
        std::vector<int> p{static_cast<int>(g.playersFinished.size())};
        for (int i = 0; i < static_cast<int>(g.playerObjects.size()); ++i) {
            p.push_back(g.isPlaying(i) ? 0 : 1);
            const auto& pawns = g.playerObjects[i]->pawns;
            for (std::size_t k = 0; k < pawns.size(); ++k) {
                const std::size_t at = static_cast<std::size_t>(i) * pawns.size() + k;
                if (farthest_.size() <= at) farthest_.resize(at + 1, -1);
                if (pawns[k]) farthest_[at] = std::max(farthest_[at], pawns[k]->currentPosition);
            }
        }
        p.insert(p.end(), farthest_.begin(), farthest_.end());
        return p;
    }

    SimWorld& w_;
    int reference_;
    bool turnsAttached_ = false;
    bool rollsAttached_ = false;
    // The board at the last turn start, and the storage the next reading goes into.
    BoardSnapshot lastBoard_, board_;
    bool hasLast_ = false;
    std::vector<int> farthest_;  // by player index, then pawn
    std::vector<int> progress_;
    double progressAt_;
};

// The end as the first device still in the match has it, what each device saw when they
// disagree, and whether the draws verify.
void readEnd(SimWorld& w, MatchResult& r, int leaver, bool keepRecord) {
    r.consistent = w.consistent();
    if (!r.consistent) {
        for (int i = 0; i < static_cast<int>(w.humans.size()); ++i) {
            if (w.humans[i].left) continue;
            std::string placed;
            for (int p : w.placings(i)) placed += std::to_string(p) + " ";
            r.devicesSeen.push_back("device " + std::to_string(i) + " current " +
                                    std::to_string(w.gui(i) ? w.gui(i)->currentPlayerIndex : -1) + " placings " +
                                    placed + "\n" + w.board(i).describe());
        }
    }
    checkDraws(w, r, leaver, keepRecord);
    const int ref = w.reference();
    if (ref >= 0) r.debugBoard = w.board(ref).describe();
    if (auto* g = w.gui(ref))
        for (int p : w.placings(ref)) r.placings.push_back(shownId(*g, p));
}

// Every log line of a match with the game time, the wall time since the match began (in ms:
// over the network virtual time waits on real delivery) and the device whose frame wrote it.
// Over the network a divergence cannot be played again from its seed, so its story is kept as
// it happens.
class DeviceLog {
public:
    DeviceLog(const headless::VirtualClock& clock, bool keep) {
        if (keep) sink_.emplace([this, &clock](std::string_view line) { add(clock.now(), line); });
    }
    // Names the world's devices in the lines from here on, until the world is gone.
    void watch(const SimWorld* w) { world_ = w; }
    std::string text() const { return text_; }

private:
    void add(double now, std::string_view line) {
        std::string who = "-";
        const Device* current = Device::currentOrNull();
        for (std::size_t i = 0; world_ && current && i < world_->humans.size(); ++i)
            if (world_->humans[i].device.get() == current) who = "d" + std::to_string(i);
        const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began_).count();
        char at[48];
        std::snprintf(at, sizeof at, "%10.3f %9.0f ", now, wallMs);
        text_ += at;
        text_ += who;
        text_ += ' ';
        text_ += line;
        text_ += '\n';
    }

    const SimWorld* world_ = nullptr;
    std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
    std::string text_;
    std::optional<LogSink> sink_;
};

}  // namespace

MatchResult playMatch(const MatchOptions& o, std::uint64_t seed, inproc::Services& services,
                      headless::VirtualClock& clock) {
    MatchResult r;
    r.seed = seed;
    r.mode = o.mode;
    r.seats = o.seats;
    std::mt19937_64 rng(seed);
    WorldConfig wc = worldFor(o, seed, clock.now(), rng);
    // Accounts, rooms and tokens follow the match's seed.
    seedRandomBytes(seed);
    // On the road the accounts and rooms of earlier matches must not be met again.
    std::optional<inproc::Services> own;
    if (o.road && o.server.empty()) {
        inproc::ServicesOptions so;
        so.timeSource = [&clock] { return clock.now(); };
        own.emplace(so);
    }
    const bool cuttable = wc.cuttable;
    DeviceLog deviceLog(clock, o.keepDeviceLogs);
    SimWorld w(std::move(wc), own ? *own : services, clock);
    deviceLog.watch(&w);
    struct Unwatch {
        DeviceLog& log;
        ~Unwatch() { log.watch(nullptr); }
    } unwatch{deviceLog};
    if (!w.connect() || !w.startMatch()) {
        if (o.keepDeviceLogs) r.deviceLog = deviceLog.text();
        return r;
    }
    const double start = clock.now();

    std::vector<ScriptedPlayer> players;
    for (std::size_t i = 0; i < w.humans.size(); ++i) players.emplace_back(seed * 31 + i + 17);
    LeavePlan leave(o, rng);
    DropPlan drop(o, cuttable, leave.leaver(), rng);
    // Counted on a device that stays in the match: neither the leaver's nor the cut one's.
    int reference = 0;
    while (reference + 1 < o.humans && (reference == leave.leaver() || reference == drop.dropper())) ++reference;
    MatchObserver observer(w, reference);
    observer.alsoAtTurnStart = [&](const GameGUIController& g) { drop.turnStarted(g, w, r); };
    DeviceWatch watch(w);

    auto done = [&] {
        for (int i = 0; i < static_cast<int>(w.humans.size()); ++i)
            if (!w.humans[i].left && !watch[i].finishOpen) return false;
        return true;
    };
    bool stalled = false;
    r.finished = clock.runUntil([&] {
        observer.attach();
        leave.follow(w, watch, r.left);
        if (drop.dropper() >= 0) {
            drop.follow(w, r);
            watch.touched(drop.dropper());
        }
        if (observer.secondsWithoutProgress() > o.stallSeconds) {
            stalled = true;
            return true;
        }
        // The people act, and the looks they act on also say whether the match is over
        // everywhere, unless one of them changed a device after its look.
        const std::uint64_t touches = watch.touches();
        bool over = true;
        for (std::size_t i = 0; i < w.humans.size(); ++i)
            if (!w.humans[i].left) over = players[i].act(w, watch, static_cast<int>(i), o) && over;
        return watch.touches() == touches ? over : done();
    }, o.limitSeconds);
    if (stalled) r.finished = false;
    r.stalled = stalled;
    r.gameSeconds = clock.now() - start;
    r.turns = observer.turns;
    r.rolls = observer.rolls;
    r.captures = observer.captures;
    // Let the last walks and events land everywhere before comparing, and the service's seed,
    // revealed once the match is over on every device, reach them.
    clock.advance(3);
    // The person who left by the leave button is still connected, and gets the seed too.
    const int leaver = r.left.empty() ? -1 : leave.leaver();
    clock.runUntil([&] {
        for (int i = 0; i < static_cast<int>(w.humans.size()); ++i) {
            const auto& h = w.humans[i];
            if (h.left && i != leaver) continue;
            const auto* d = h.realtime->checkedDice();
            if (d && d->record().kind == "checked" && d->record().serviceSeed.empty()) {
                // Over the network the answer takes real time, which virtual time must wait for.
                if (!o.server.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return false;
            }
        }
        return true;
    }, 30);
    readEnd(w, r, leaver, o.keepDrawRecord);
    if (o.keepDeviceLogs && (!r.consistent || !r.finished)) r.deviceLog = deviceLog.text();
    return r;
}

std::string toJsonLine(const MatchResult& r) {
    nlohmann::ordered_json draws;
    draws["checked"] = r.drawsChecked;
    if (r.drawsChecked) draws["verified"] = r.drawsVerified;
    if (r.drawsChecked) draws["rolls"] = r.rollsVerified;
    if (!r.drawsFailure.empty()) draws["failure"] = r.drawsFailure;
    if (r.leaverVerified) draws["leaver_verified"] = *r.leaverVerified;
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
    if (!r.finished) j["board"] = r.debugBoard;
    if (!r.devicesSeen.empty()) j["devices"] = r.devicesSeen;
    if (!r.left.empty()) j["left"] = r.left;
    if (!r.dropped.empty()) j["dropped"] = r.dropped;
    if (r.droppedLeft) j["dropped_left"] = true;
    if (!r.dropped.empty()) j["stand_in_turns"] = r.standInTurns;
    j["draws"] = draws;
    return j.dump();
}

}  // namespace ludo::sim
