// The end of a pawn's move: the square it reached, joints, captures, protected squares, home
// arrival, whether the turn goes on, and the layout of pawns sharing a square.
#include <algorithm>
#include <string>

#include "config/GameManager.h"
#include "base/Log.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "rules/GameDiceController.h"
#include "rules/IGameGUIController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"
#include "rules/MoveRules.h"

namespace ludo {

void LudoPawnController::MoveFinished() {
    resetScale();
    if (currentPosition < 0 || currentPosition >= static_cast<int>(path.size())) {
        endWalk();
        return;
    }
    auto* sq = path[static_cast<std::size_t>(currentPosition)].get();
    if (!sq) {
        endWalk();
        return;
    }
    sq->AddPawn(*this);
    finishOnSquare(*sq);
    endWalk();
}

// In four steps: a pair splits on a safe square, or the pawn meets the others there (joints,
// captures); then the layout of the square and home arrival; then who plays on.
void LudoPawnController::finishOnSquare(LudoPathObjectController& sq) {
    if (inJoint() && !mainInJoint) return;  // the main pawn handles the pair
    if (inJoint()) log("Main in joint");
    log("Pawns count: " + std::to_string(sq.pawns.size()));

    bool continueTurn = true;
    // The home square behaves like a protected square for joints: a pair arriving there splits,
    // and nothing forms there, or two pawns home would block the other two for ever.
    if (sq.isProtectedPlace || atHome()) {
        continueTurn = !splitJoint(sq);
    } else {
        meetPawnsOn(sq);
    }

    if (!inJoint()) RepositionPawns(static_cast<int>(sq.pawns.size()), currentPosition);
    if (atHome() && inHomeSound) inHomeSound->play();
    if (countHomeArrival() == HomeArrival::TurnOver) return;
    passTurnOn(continueTurn);
}

bool LudoPawnController::splitJoint(LudoPathObjectController& sq) {
    auto partner = pawnInJoint;
    if (!partner) return false;
    showSingle();
    partner->showSingle();
    partner->pawnInJoint.reset();
    partner->mainInJoint = false;
    pawnInJoint.reset();
    mainInJoint = false;
    // The former partner now finishes as a single pawn and carries the turn on. When it is
    // already in the list it stopped earlier as a partner, so it runs here, after this pawn;
    // otherwise its own last step will run it.
    if (sq.contains(*partner)) partner->finishOnSquare(sq);
    return true;
}

void LudoPawnController::meetPawnsOn(LudoPathObjectController& sq) {
    auto* ctrl = ludoController.get();
    const int n = static_cast<int>(sq.pawns.size());
    // The other pawns, newest first; captures change the list as we go.
    std::vector<Handle<LudoPawnController>> others(sq.pawns.begin(), sq.pawns.begin() + std::max(0, n - 1));
    for (int i = static_cast<int>(others.size()) - 1; i >= 0; --i) {
        auto* other = others[static_cast<std::size_t>(i)].get();
        if (!other || other == this || !sq.contains(*other)) continue;
        if (other->playerIndex == playerIndex) {
            if (canMakeJoint && !inJoint() && !other->inJoint()) {
                log("Joint");
                mainInJoint = true;
                pawnInJoint = Handle<LudoPawnController>(other);
                other->mainInJoint = false;
                other->pawnInJoint = Handle<LudoPawnController>(this);
                showJoint();
                other->showJoint();
            }
            continue;
        }
        const int ofThatPlayer = static_cast<int>(std::count_if(
            sq.pawns.begin(), sq.pawns.end(),
            [&](const Handle<LudoPawnController>& h) { return h && h->playerIndex == other->playerIndex; }));
        if (ofThatPlayer == 1 || canMakeJoint) {
            if (ctrl) ctrl->nextShotPossible = true;
            if (auto me = GameManager::Instance().playerAt(playerIndex)) {
                me->canEnterHome = true;
                setShown(me->homeLockObjects, false);
            }
            // Its joint partner goes back with it; take both off the square.
            auto partner = other->pawnInJoint;
            other->GoToInitPosition(false);
            sq.RemovePawn(*other);
            if (partner) sq.RemovePawn(*partner);
        }
    }
}

LudoPawnController::HomeArrival LudoPawnController::countHomeArrival() {
    auto& gm = GameManager::Instance();
    auto* ctrl = ludoController.get();
    auto current = gm.currentPlayer;
    const bool bot = current && current->isBot;
    if (!(myTurn || bot) || !atHome() || !current) return HomeArrival::PlayOn;
    const int needed = gm.mode == MyGameMode::Quick ? 1 : 4;
    // A player who has finished takes no further part in the turn.
    if (current->finishedPawns >= needed) return HomeArrival::TurnOver;
    ++current->finishedPawns;
    if (current->finishedPawns == needed) {
        log("FINISHSSSS");
        if (ctrl)
            if (auto* gui = ctrl->gUIController()) gui->FinishedGame();
        return HomeArrival::TurnOver;
    }
    if (ctrl) ctrl->nextShotPossible = true;
    return HomeArrival::PlayOn;
}

void LudoPawnController::passTurnOn(bool continueTurn) {
    auto* ctrl = ludoController.get();
    if (!ctrl) return;
    auto& gm = GameManager::Instance();
    auto current = gm.currentPlayer;
    const bool bot = current && current->isBot;
    auto* gui = ctrl->gUIController();
    if (continueTurn && ((myTurn && gm.diceShot) || bot)) {
        if (ctrl->nextShotPossible) {
            if (current && current->dice) current->dice->EnableShot();
            if (gui) gui->restartTimer();
        } else {
            log("move finished call finish turn");
            ctrl->sendFinishTurnWithDelay();
        }
    } else if (gui) {
        gui->restartTimer();
    }
}

void LudoPawnController::RepositionPawns(int otherCount, int position) {
    if (otherCount < 1) return;
    if (position < 0 || position >= static_cast<int>(path.size())) return;
    auto* sq = path[static_cast<std::size_t>(position)].get();
    if (!sq) return;
    const int n = std::min(otherCount, static_cast<int>(sq->pawns.size()));
    if (n < 1) return;
    const int me = GameManager::Instance().myPlayerIndex;
    std::vector<LudoPawnController*> order;
    for (int j = 0; j < n; ++j) {
        auto* p = sq->pawns[static_cast<std::size_t>(j)].get();
        if (!p) continue;
        if (p->playerIndex == me)
            order.push_back(p);
        else
            order.insert(order.begin(), p);
    }
    const Vec2 centre = sq->transform().position;
    const float scale = sharingScale(n);
    for (int j = 0; j < static_cast<int>(order.size()); ++j) {
        auto* p = order[static_cast<std::size_t>(j)];
        p->UpdatePosition(Vec2{centre.x + sharingOffset(j, n), centre.y});
        p->transform().scale = Vec3{scale * initScale.x, scale * initScale.y, 0};
        p->gameObject().setAsLastSibling();
    }
}

}  // namespace ludo
