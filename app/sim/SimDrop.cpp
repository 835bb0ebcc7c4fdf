// A cut line in a simulated match.
#include "app/sim/SimDrop.h"

#include "app/sim/SimMatch.h"
#include "app/sim/SimWorld.h"
#include "match/GameGUIController.h"
#include "platform/Realtime.h"
#include "rules/LudoGameController.h"

namespace ludo::sim {

namespace {
// The cut comes at the dropper's own device's turn count, up to this one.
constexpr int kLatestDropTurn = 150;
}  // namespace

DropPlan::DropPlan(const MatchOptions& o, bool cuttable, int leaver, std::mt19937_64& rng) : seconds_(o.dropSeconds) {
    if (!cuttable || o.humans < 2 || std::uniform_real_distribution<double>(0, 1)(rng) >= o.dropRate) return;
    dropper_ = std::uniform_int_distribution<int>(0, o.humans - 1)(rng);
    turn_ = std::uniform_int_distribution<int>(1, kLatestDropTurn)(rng);
    if (dropper_ == leaver) dropper_ = -1;  // one mishap per person
}

void DropPlan::follow(SimWorld& w, MatchResult& r) {
    if (dropper_ < 0 || w.humans[dropper_].left) return;
    auto& h = w.humans[dropper_];
    if (!cutAt_) {
        auto* g = w.gui(dropper_);
        if (!g || !g->AllPlayersReady || g->FinishWindowActive) return;
        if (g->currentPlayerIndex != lastPlayer_) {
            lastPlayer_ = g->currentPlayerIndex;
            ++turnsSeen_;
        }
        auto* rules = w.rules(dropper_);
        if (turnsSeen_ < turn_ || !rules || !rules->boardAtRest()) return;
        const auto& me = g->playerObjects[g->myIndex];
        r.dropped = me->isBot ? me->id : "H" + std::to_string(g->myIndex);
        w.cut(dropper_);
        cutAt_ = w.clock.now();
        return;
    }
    if (!restored_ && w.clock.now() - *cutAt_ >= seconds_) {
        w.restore(dropper_);
        restored_ = true;
    }
    if (!h.realtime->isInRoom()) {
        // Past the grace (or his own moves lost while someone played on for him): his device is
        // out of the match, and the others apply his departure.
        r.droppedLeft = true;
        h.left = true;
        w.endCutPace();
    } else if (restored_ && !h.realtime->isReconnecting()) {
        w.endCutPace();
    }
}

void DropPlan::turnStarted(const GameGUIController& g, const SimWorld& w, MatchResult& r) const {
    if (dropper_ < 0 || g.currentPlayerIndex < 0 || g.currentPlayerIndex >= static_cast<int>(g.playerObjects.size())) return;
    const auto& id = w.humans[dropper_].id;
    const int p = g.currentPlayerIndex;
    if (g.playerObjects[p]->id == id && g.seatPlayer(p) != id) ++r.standInTurns;
}

}  // namespace ludo::sim
