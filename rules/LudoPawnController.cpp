// Pawns: legality, moves, walking, leaving and returning to base. The end of a move is in
// LudoPawnControllerEndOfMove.cpp.
#include "rules/LudoPawnController.h"

#include <algorithm>
#include <string>

#include "config/GameManager.h"
#include "config/EnumPhoton.h"
#include "base/Log.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "rules/GameDiceController.h"
#include "rules/IGameGUIController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/MovePayloads.h"
#include "rules/MoveRules.h"

namespace ludo {
namespace {

// The squares of one pawn's route as the move rules read them; with `onlyPlayer` set, as if
// only that player's pawns stood on them.
struct PawnRoute {
    // Held by reference, so a PawnRoute must not outlive the pawn whose path it reads; the callers
    // below build one just for a single call.
    const std::vector<Handle<LudoPathObjectController>>& path;
    int onlyPlayer = -1;
    int routeLength() const { return static_cast<int>(path.size()); }
    const LudoPathObjectController* at(int i) const { return path[static_cast<std::size_t>(i)].get(); }
    bool counts(const Handle<LudoPawnController>& h) const {
        return h && (onlyPlayer < 0 || h->playerIndex == onlyPlayer);
    }
    int pawnCount(int i) const {
        auto* sq = at(i);
        if (!sq) return 0;
        if (onlyPlayer < 0) return static_cast<int>(sq->pawns.size());
        return static_cast<int>(std::count_if(sq->pawns.begin(), sq->pawns.end(),
                                              [this](const Handle<LudoPawnController>& h) { return counts(h); }));
    }
    // The oldest arrival that passes the filter, as the list is in order of arrival.
    const LudoPawnController* first(int i) const {
        auto* sq = at(i);
        if (!sq) return nullptr;
        for (const auto& h : sq->pawns)
            if (counts(h)) return h.get();
        return nullptr;
    }
    bool firstPawnInJoint(int i) const {
        auto* p = first(i);
        return p && p->inJoint();
    }
    // -1 means nobody counted stands there.
    int firstPawnPlayer(int i) const {
        auto* p = first(i);
        return p ? p->playerIndex : -1;
    }
    bool holdsPlayer(int i, int player) const {
        auto* sq = at(i);
        if (!sq) return false;
        return std::any_of(sq->pawns.begin(), sq->pawns.end(),
                           [&](const Handle<LudoPawnController>& h) { return h && h->playerIndex == player; });
    }
    bool isProtected(int i) const {
        auto* sq = at(i);
        return sq && sq->isProtectedPlace;
    }
};
// Fails the build here if a query the move rules need is missing or has the wrong shape.
static_assert(RouteQuery<PawnRoute>);

}  // namespace


MoverState LudoPawnController::moverState() const { return MoverState{playerIndex, currentPosition, inJoint()}; }

void LudoPawnController::start() {
    if (auto* found = engine().find("GameSpecific", true))
        if (auto* c = found->getComponent<LudoGameController>()) ludoController = Handle<LudoGameController>(c);
    // The placed scale and position become the pawn's base: resetScale and the way back to base
    // return to them, so they are read before anything moves the pawn.
    initScale = transform().scale;
    initPosition = transform().position;
    if (auto* b = gameObject().getComponentInChildren<Button>(true)) {
        button_ = Handle<Button>(b);
        b->setInteractable(false);
        b->addClickListener([this] {
            if (highlighted_) MakeMove();
        });
    }
    // Joints form in Master mode only. The same flag lets a capture at the end of a move take a
    // square holding several pawns of one opponent.
    canMakeJoint = GameManager::Instance().mode == MyGameMode::Master;
}

void LudoPawnController::onDisable() {
    // A pawn hidden mid-walk (its player left) never finishes; the board must not wait for it.
    endWalk();
}

void LudoPawnController::Highlight(bool active) {
    // During a bot's turn nothing lights up or becomes clickable, yet CheckIfCanMove still reports
    // the pawn as legal.
    const bool on = active && !GameManager::Instance().currentPlayerIsBot();
    highlighted_ = on;
    if (button_) button_->setInteractable(on);
    setShown(highlight, on);
}

// A seat without a player counts as not yet allowed into the home column.
bool LudoPawnController::canMove(int value, bool quiet) const {
    auto& gm = GameManager::Instance();
    auto player = GameManager::Instance().playerAt(playerIndex);
    return canMoveBySteps(PawnRoute{path}, moverState(), value, gm.needToKillOpponentToEnterHome,
                          player && player->canEnterHome, quiet);
}

bool LudoPawnController::canMoveAmongOwnPawns(int value) const {
    auto& gm = GameManager::Instance();
    auto player = gm.playerAt(playerIndex);
    return canMoveBySteps(PawnRoute{path, playerIndex}, moverState(), value, gm.needToKillOpponentToEnterHome,
                          player && player->canEnterHome, true);
}

// An illegal value leaves an earlier highlight as it is; clearing is left to Unhighlight.
bool LudoPawnController::CheckIfCanMove(int value) {
    if (!canMove(value)) return false;
    Highlight(true);
    return true;
}

// The home permission comes from the current player, not from playerIndex, so the score fits only
// pawns of the player whose turn it is.
int LudoPawnController::GetMoveScore(int value) const {
    auto& gm = GameManager::Instance();
    const bool canEnter = gm.currentPlayer && gm.currentPlayer->canEnterHome;
    return moveScore(PawnRoute{path}, moverState(), value, gm.mode == MyGameMode::Quick, canEnter);
}

void LudoPawnController::MakeMove() {
    log("Make move button");
    auto* ctrl = ludoController.get();
    if (!ctrl) return;
    auto* gui = ctrl->gUIController();
    const int current = gui ? gui->GetCurrentPlayerIndex() : playerIndex;
    // A seat this device does not play now (its connection is cut, or another device plays it
    // meanwhile) moves nothing: the move would reach nobody, or cross the other device's.
    if (gui && !gui->playsSeatHere(current, true)) {
        log("Move refused: seat " + std::to_string(current) + " is not played here now");
        return;
    }
    // Sent before the halving below, so the event carries the full roll. With a joint and a 6, the
    // message says 6, and this device and the one replaying it in MakeMovePC each halve it to 3.
    ctrl->raiseEvent(code(EnumGame::PawnMove), formatPawnMove(index, current, ctrl->steps));
    if (inJoint()) ctrl->steps /= 2;
    // Both flags must be set before the walk: the end of the move passes the turn on only when
    // they hold, and a move of zero steps ends inside walkOrLeave.
    GameManager::Instance().diceShot = true;
    myTurn = true;
    if (gui) gui->PauseTimers();
    ctrl->Unhighlight();
    walkOrLeave(ctrl->steps);
}

// Replays a move without announcing it. With myTurn false, the end of the move finishes the turn
// or grants another roll only if the current player is a bot.
void LudoPawnController::MakeMovePC() {
    auto* ctrl = ludoController.get();
    if (!ctrl) return;
    if (inJoint()) ctrl->steps /= 2;
    myTurn = false;
    if (auto* gui = ctrl->gUIController()) gui->PauseTimers();
    walkOrLeave(ctrl->steps);
}

void LudoPawnController::walkOrLeave(int value) {
    if (isOnBoard) {
        if (auto partner = pawnInJoint) {
            // If the pair splits on arrival, the partner is the one that carries the turn on, so
            // it needs the same flag.
            partner->myTurn = myTurn;
            partner->MoveBySteps(value);
        }
        MoveBySteps(value);
    } else {
        GoToStartPosition();
    }
    // Set last because the branch above needs the old value to tell a walk from leaving the base.
    isOnBoard = true;
}

// Index -1, any index off the route and a missing marker all give the base position.
Vec2 LudoPawnController::squarePosition(int routeIndex) const {
    if (routeIndex < 0 || routeIndex >= static_cast<int>(path.size())) return initPosition;
    auto& sq = path[static_cast<std::size_t>(routeIndex)];
    return sq ? sq->transform().position : initPosition;
}

void LudoPawnController::MoveBySteps(int value) {
    if (currentPosition >= 0 && currentPosition < static_cast<int>(path.size())) {
        // The pawn leaves the list before it walks, so the square no longer counts it, and those
        // left behind are laid out again for their smaller number.
        if (auto* sq = path[static_cast<std::size_t>(currentPosition)].get()) {
            sq->RemovePawn(*this);
            RepositionPawns(static_cast<int>(sq->pawns.size()), currentPosition);
        }
    }
    gameObject().setAsLastSibling();
    // Never walk past the home square, whatever a caller asks.
    value = std::min(value, static_cast<int>(path.size()) - 1 - currentPosition);
    // Even without a step the move must end properly: MoveFinished puts the pawn back in the list
    // removed above and lets the turn go on.
    if (value <= 0) {
        beginWalk();
        MoveFinished();
        return;
    }
    beginWalk();
    // All steps are queued at once and currentPosition reaches the target before the picture does.
    // With 3 steps at 0.13 s, they start at 0, 0.13 and 0.26 s, and only the third ends the move.
    for (int i = 0; i < value; ++i) {
        const Vec2 from = squarePosition(currentPosition);
        ++currentPosition;
        const Vec2 to = squarePosition(currentPosition);
        startRoutine(MoveDelayed(i, from, to, singlePathSpeed, i == value - 1, true));
    }
}

Routine LudoPawnController::MoveDelayed(int delay, Vec2 from, Vec2 to, float time, bool last,
                                        bool playSound) {
    // Computed from initScale, so repeated steps do not make the pawn grow further; MoveFinished
    // restores the size.
    transform().scale = Vec3{initScale.x * 1.2f, initScale.y * 1.2f, transform().scale.z};
    if (delay > 0) co_await WaitSeconds{static_cast<float>(delay) * singlePathSpeed};
    if (playSound && !sound.empty()) {
        // The counter only rises; the remainder makes the sounds repeat in turn.
        auto& source = sound[static_cast<std::size_t>(currentAudioSource) % sound.size()];
        if (source) source->play();
        ++currentAudioSource;
    }
    tweenValue(
        0.0f, 1.0f, time,
        [this, from, to](float t) { UpdatePosition(Vec2{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}); },
        [this, last] {
            // Exactly one step of a walk is marked last; a second would add the pawn to its square
            // twice.
            if (last) MoveFinished();
        });
}

void LudoPawnController::GoToStartPosition() {
    gameObject().setAsLastSibling();
    currentPosition = 0;
    beginWalk();
    startRoutine(MoveDelayed(0, initPosition, squarePosition(0), MoveToStartPositionSpeed, true, true));
    if (auto partner = pawnInJoint) {
        // Both sides of the link are cleared before the partner is sent off, so its own call finds
        // no joint and the recursion stops.
        pawnInJoint.reset();
        mainInJoint = false;
        partner->pawnInJoint.reset();
        partner->mainInJoint = false;
        partner->showSingle();
        showSingle();
        partner->GoToStartPosition();
    }
}

void LudoPawnController::GoToInitPosition(bool /*callEnd*/) {
    // Whatever the pawn was doing ends here: a walk in flight must not land it anywhere.
    stopAllRoutines();
    cancelTweens();
    // The cancelled last step will never reach MoveFinished, so the walk is closed here; otherwise
    // the board would never come to rest.
    endWalk();
    if (killedPawnSound) killedPawnSound->play();
    gameObject().setAsLastSibling();
    isOnBoard = false;
    // With -1, the MoveFinished at the end of the slide back only restores the scale: no square is
    // joined and no turn passes. Square lists are not touched here; meetPawnsOn removes the
    // captured pawns itself.
    currentPosition = -1;
    showSingle();
    if (gameObject().activeInHierarchy())
        startRoutine(MoveDelayed(0, transform().position, initPosition, MoveToStartPositionSpeed, true, false));
    else
        UpdatePosition(initPosition), resetScale();
    if (auto partner = pawnInJoint) {
        // The partner's link back is cut first, so its call does not return to this pawn.
        partner->pawnInJoint.reset();
        partner->mainInJoint = false;
        partner->GoToInitPosition(false);
        pawnInJoint.reset();
    }
    mainInJoint = false;
}

void LudoPawnController::beginWalk() {
    // One walk counts once per pawn however often this is called, which keeps the controller's
    // count balanced with endWalk.
    if (walking_) return;
    walking_ = true;
    if (ludoController) ludoController->walkBegan();
}

void LudoPawnController::endWalk() {
    if (!walking_) return;
    // Cleared before the controller is told, so a repeated call does nothing and a walk begun in
    // response is counted as new.
    walking_ = false;
    if (ludoController) ludoController->walkEnded();
}

void LudoPawnController::showSingle() {
    setShown(pawnTop, true);
    setShown(pawnTopMultiple, false);
}

void LudoPawnController::showJoint() {
    setShown(pawnTop, false);
    setShown(pawnTopMultiple, true);
}

void LudoPawnController::UpdatePosition(Vec2 pos) { transform().position = pos; }

void LudoPawnController::resetScale() { transform().scale = initScale; }

}  // namespace ludo
