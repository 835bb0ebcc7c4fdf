// Scripted matches.
#include "app/sim/SimReplay.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "app/sim/SimWorld.h"
#include "config/GameManager.h"
#include "match/GameGUIController.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"

namespace ludo::sim {

namespace {

using Json = nlohmann::ordered_json;

// Fatal file errors and refused actions share this one-line shape, so a reader tells them from a
// state line by the "error" key.
void writeError(std::ostream& out, const std::string& why) {
    Json j;
    j["error"] = why;
    out << j.dump() << '\n';
}

// Drives one scripted match. The replay gives every seat to a person, so one index serves as
// player index, seat and place in w.humans throughout. The order of use is applyPositions once,
// runToInput, then for each action perform, runToInput and state.
struct Replay {
    SimWorld& w;
    int seats;
    // Only grows, and starts at the same number in each replay, so the same script reseeds the
    // dice with the same seeds.
    std::uint64_t nextSeed = 1;

    GameGUIController* refGui() { return w.gui(w.reference()); }

    // The device of the current player, or -1 when that player has left.
    int currentDevice() {
        auto* g = refGui();
        if (!g) return -1;
        const int c = g->currentPlayerIndex;
        return c >= 0 && c < static_cast<int>(w.humans.size()) && !w.humans[c].left ? c : -1;
    }

    // Asks device d for its own view: it must hold the turn itself, with no finish window open,
    // and its die button must take a press.
    bool awaitsRoll(int d) {
        auto* g = w.gui(d);
        if (!g || g->FinishWindowActive || g->currentPlayerIndex != g->myIndex) return false;
        auto& die = g->playerObjects[g->myIndex]->dice;
        return die && die->button && die->button->interactable();
    }

    // A highlighted pawn is not enough: the board must also be at rest, so that a press is never
    // made while a pawn still walks.
    bool awaitsPress(int d) {
        auto* g = w.gui(d);
        auto* rules = w.rules(d);
        if (!g || !rules || g->FinishWindowActive || g->currentPlayerIndex != g->myIndex || !rules->boardAtRest())
            return false;
        for (auto& pawn : g->playerObjects[g->myIndex]->pawns)
            if (pawn && pawn->isHighlighted()) return true;
        return false;
    }

    // True when every device still in the match is at rest and names the same current player as
    // the reference device, and either all finish windows are open or the current player has a die
    // or a pawn to press.
    bool settled() {
        const int ref = w.reference();
        // With nobody left there is no input to wait for; answering false here would keep
        // runToInput going until its limit.
        if (ref < 0) return true;
        bool allWindows = true;
        for (int i = 0; i < static_cast<int>(w.humans.size()); ++i) {
            if (w.humans[i].left) continue;
            allWindows &= w.finishWindowOpen(i);
            auto* rules = w.rules(i);
            if (!rules || !rules->boardAtRest()) return false;
            if (w.gui(i)->currentPlayerIndex != refGui()->currentPlayerIndex) return false;
        }
        if (allWindows) return true;
        // Rest and agreement also occur between two steps of a turn, when nobody can act yet, so
        // the current player's own device must offer something.
        const int c = currentDevice();
        return c >= 0 && (awaitsRoll(c) || awaitsPress(c));
    }

    // Runs until the match waits for input (steadily, so events in flight have landed) or the
    // finish window is open everywhere.
    void runToInput() {
        // A negative value means not settled at the last look. Settled at 10.0, unsettled at 10.2
        // and settled again at 10.3, the wait ends at about 10.6, since any unsettled look
        // restarts the 0.3 seconds. After 600 game seconds the run stops anyway, and the caller
        // goes on with the board as it is.
        double steadySince = -1;
        w.clock.runUntil([&] {
            if (!settled()) {
                steadySince = -1;
                return false;
            }
            if (steadySince < 0) steadySince = w.clock.now();
            return w.clock.now() - steadySince >= 0.3;
        }, 600);
    }

    // Writes the start position straight into every device, as each keeps a board of its own.
    // Missing keys and short lists leave the remaining players and pawns as the match set them up.
    // Positions must already be checked, because they index the path directly.
    void applyPositions(const Json& file) {
        const bool joints = w.config().mode == MyGameMode::Master;
        for (int d = 0; d < static_cast<int>(w.humans.size()); ++d) {
            // The device must be current before the instance is asked for, so that the players
            // reached below are those of device d.
            Device::Scope scope(*w.humans[d].device);
            auto& gm = GameManager::Instance();
            for (int p = 0; p < seats; ++p) {
                auto& player = *gm.playerObjects[p];
                if (file.contains("canEnterHome") && p < static_cast<int>(file["canEnterHome"].size())) {
                    player.canEnterHome = file["canEnterHome"][p].get<bool>();
                    if (player.canEnterHome && player.homeLockObjects) player.homeLockObjects->setActive(false);
                }
                if (!file.contains("positions") || p >= static_cast<int>(file["positions"].size())) continue;
                const auto& list = file["positions"][p];
                // Counted afresh below: each pawn placed on the last square of its path adds one.
                player.finishedPawns = 0;
                for (int i = 0; i < 4 && i < static_cast<int>(list.size()); ++i) {
                    auto& pawn = *player.pawns[i];
                    const int pos = list[i].get<int>();
                    if (pos < 0) continue;
                    pawn.currentPosition = pos;
                    pawn.isOnBoard = true;
                    // Set for the pawns of the device's own player, whoever is to move.
                    pawn.myTurn = d == p;
                    auto& square = *pawn.path[pos];
                    pawn.gameObject().transform().position = square.transform().position;
                    // In Master mode two pawns of one player on an unprotected square form a pair,
                    // the later one being the main pawn. With positions 10, 10, 10, pawn 1 pairs
                    // with pawn 0, and pawn 2 stays single because both others are taken.
                    if (joints && !square.isProtectedPlace) {
                        for (auto& other : square.pawns) {
                            if (other && other->playerIndex == p && !other->inJoint()) {
                                pawn.pawnInJoint = other;
                                pawn.mainInJoint = true;
                                other->pawnInJoint = Handle<LudoPawnController>(&pawn);
                                other->mainInJoint = false;
                                // Both pawns of the pair switch from the single top to the
                                // multiple one.
                                for (auto* x : {&pawn, other.get()}) {
                                    if (x->pawnTop) x->pawnTop->setActive(false);
                                    if (x->pawnTopMultiple) x->pawnTopMultiple->setActive(true);
                                }
                                break;
                            }
                        }
                    }
                    // Added only after the search for a partner, or the pawn would find itself on
                    // the square.
                    square.AddPawn(pawn);
                    if (pos == static_cast<int>(pawn.path.size()) - 1) ++player.finishedPawns;
                }
            }
        }
    }

    // The board, turn and placings come from the reference device, or the board from device 0 once
    // everyone has left.
    Json state() {
        Json j;
        const int ref = w.reference();
        auto b = w.board(ref < 0 ? 0 : ref);
        Json positions = Json::array(), joined = Json::array(), highlighted = Json::array(),
             finished = Json::array(), canEnter = Json::array();
        for (int p = 0; p < seats; ++p) {
            Json pos = Json::array(), join = Json::array(), lit = Json::array();
            // Highlights are read on each player's own device; a player who left gets four times
            // false.
            const auto own = w.humans[p].left ? std::optional<BoardSnapshot>() : std::optional(w.board(p));
            for (int k = 0; k < 4; ++k) {
                pos.push_back(b.players[p].pawns[k].position);
                join.push_back(b.players[p].pawns[k].joined);
                lit.push_back(own ? own->players[p].pawns[k].highlighted : false);
            }
            positions.push_back(pos);
            joined.push_back(join);
            highlighted.push_back(lit);
            // Pawns home, read from the board: a device counts only the pawns it moved home.
            int home = 0;
            for (int k = 0; k < 4; ++k) home += b.players[p].pawns[k].position == 56 ? 1 : 0;
            // Counts pawns, not players: positions 56, 56, 12, -1 give 2. The players placed are
            // under "placings".
            finished.push_back(home);
            canEnter.push_back(b.players[p].canEnterHome);
        }
        j["positions"] = positions;
        j["joined"] = joined;
        j["highlighted"] = highlighted;
        j["current"] = refGui() ? refGui()->currentPlayerIndex : -1;
        j["finished"] = finished;
        j["canEnterHome"] = canEnter;
        j["placings"] = ref < 0 ? std::vector<int>{} : w.placings(ref);
        j["consistent"] = w.consistent();
        return j;
    }

    // Makes the next draw of the device's die show `value`: the die draws from the engine's
    // generator, so the generator is reseeded to a state whose next draw is that value.
    void forceNextRoll(int d, int value) {
        // Tries seeds upward until one gives the value, with the same draw from 1 to 6 that the
        // die makes. If seeds 1 and 2 miss and 3 hits, the device gets 3 and the next search
        // starts at 4.
        for (;; ++nextSeed) {
            Random probe(nextSeed);
            if (probe.rangeInclusive(1, 6) == value) break;
        }
        w.humans[d].device->engine().random().seed(nextSeed++);
    }

    // Performs one action; returns an error text when it is not possible now.
    std::string perform(const Json& action) {
        // Keys are tried in a fixed order and the first one found decides: an object with both
        // "roll" and "pawn" only rolls.
        if (!action.is_object()) return "an action is an object";
        if (action.contains("roll")) {
            if (!action["roll"].is_number_integer()) return "roll needs a value from 1 to 6";
            const int v = action["roll"].get<int>();
            if (v < 1 || v > 6) return "roll needs a value from 1 to 6";
            const int d = currentDevice();
            if (d < 0 || !awaitsRoll(d)) return "no roll is awaited";
            Device::Scope scope(*w.humans[d].device);
            // Reseeded directly before the press, with no frame in between that could take the
            // prepared draw.
            forceNextRoll(d, v);
            w.gui(d)->playerObjects[w.gui(d)->myIndex]->dice->button->click();
            return {};
        }
        if (action.contains("pawn")) {
            if (!action["pawn"].is_number_integer()) return "pawn needs an index from 0 to 3";
            const int i = action["pawn"].get<int>();
            const int d = currentDevice();
            if (i < 0 || i > 3) return "pawn needs an index from 0 to 3";
            if (d < 0 || !awaitsPress(d)) return "no pawn press is awaited";
            auto& pawn = w.gui(d)->playerObjects[w.gui(d)->myIndex]->pawns[i];
            if (!pawn || !pawn->isHighlighted()) return "pawn " + std::to_string(i) + " is not highlighted";
            Device::Scope scope(*w.humans[d].device);
            auto* b = pawn->gameObject().getComponent<Button>();
            if (!b || !b->click()) return "pawn " + std::to_string(i) + " cannot be pressed";
            return {};
        }
        if (action.contains("wait")) {
            if (!action["wait"].is_number() || action["wait"].get<double>() < 0) return "wait needs seconds";
            // Only moves game time; runToInput afterwards still waits for the next input, as after
            // every action.
            w.clock.advance(action["wait"].get<double>());
            return {};
        }
        if (action.contains("leave")) {
            if (!action["leave"].is_number_integer()) return "leave needs a player index";
            const int p = action["leave"].get<int>();
            if (p < 0 || p >= seats || w.humans[p].left) return "player " + std::to_string(p) + " is not in the room";
            w.leave(p);
            return {};
        }
        return "unknown action";
    }
};

}  // namespace

// Returns false when the file cannot be used or an exception ends the run. A refused action only
// writes its error, and the replay still counts as done.
bool runReplay(const std::string& text, std::ostream& out) {
    Json file;
    try {
        file = Json::parse(text);
    } catch (const std::exception& e) {
        writeError(out, std::string("replay file is not JSON: ") + e.what());
        return false;
    }
    try {
        auto mode = parseGameMode(file.value("mode", std::string("Classic")));
        const int seats = file.value("seats", 4);
        const int first = file.value("first", 0);
        // The key is looked for before it is indexed, since indexing a missing key would add it to
        // this mutable object.
        if (!mode || (seats != 2 && seats != 4) || first < 0 || first >= seats || !file.contains("actions") ||
            !file["actions"].is_array()) {
            writeError(out, "replay file needs mode, seats 2 or 4, first below seats and a list of actions");
            return false;
        }
        // Checked for all players before any world is built, because applyPositions uses the
        // numbers as path indices; -1 leaves a pawn where it is.
        if (file.contains("positions")) {
            for (const auto& list : file["positions"])
                for (const auto& v : list)
                    if (!v.is_number_integer() || v.get<int>() < -1 || v.get<int>() > 56) {
                        writeError(out, "positions run from -1 to 56");
                        return false;
                    }
        }
        inproc::ServicesOptions so;
        // Declared before the services and the world, which refer to it, so it is destroyed after
        // them.
        headless::VirtualClock clock;
        so.timeSource = [&clock] { return clock.now(); };
        inproc::Services services(so);
        WorldConfig wc;
        wc.mode = *mode;
        wc.seats = seats;
        wc.humans = seats;
        wc.latency = 0;
        wc.jitter = 0;
        wc.step = 0.02f;
        wc.firstPlayer = first;
        wc.tag = "replay";
        // Every roll is the script's own.
        wc.checkedDice = false;
        SimWorld w(wc, services, clock);
        if (!w.connect() || !w.startMatch()) {
            writeError(out, "the match could not be set up");
            return false;
        }
        // Positions go in only once every device has its players ready, as applyPositions reaches
        // into their pawns and paths.
        clock.runUntil([&] {
            for (int i = 0; i < seats; ++i)
                if (!w.gui(i)->AllPlayersReady) return false;
            return true;
        }, 10);
        Replay r{w, seats};
        r.applyPositions(file);
        // Without this the first action could come before any device offers a die or a pawn, and
        // be refused.
        r.runToInput();
        for (const auto& action : file["actions"]) {
            // Each action gives one line, an error or the state after it, so output lines can be
            // matched to actions by order.
            const std::string error = r.perform(action);
            if (!error.empty()) {
                writeError(out, error);
                continue;
            }
            r.runToInput();
            out << r.state().dump() << '\n';
        }
        return true;
    } catch (const std::exception& e) {
        // Values of the wrong type, such as text for "seats", end up here; lines already written
        // stay in the output.
        writeError(out, std::string("replay file is not usable: ") + e.what());
        return false;
    }
}

}  // namespace ludo::sim
