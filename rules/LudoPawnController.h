// One pawn on the board: its route and position, whether a die value lets it move, the move
// itself step by step on screen (local, or replayed for a remote player or a bot), leaving and
// returning to base, and what happens on the square where a move ends: joints, captures,
// protected squares, home arrival and whether the turn goes on.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Transform.h"

namespace ludo {

class AudioSource;
class Button;
class GameDiceController;
class GameObject;
class LudoGameController;
class LudoPathObjectController;
struct MoverState;

class LudoPawnController : public Component {
public:
    int index = 0;
    int playerIndex = 0;
    std::vector<Handle<LudoPathObjectController>> path;
    int currentPosition = -1;
    bool isOnBoard = false;
    Handle<LudoPawnController> pawnInJoint;
    bool mainInJoint = false;
    bool canMakeJoint = false;
    bool myTurn = false;
    Handle<GameObject> highlight;
    Handle<GameObject> pawnTop;
    Handle<GameObject> pawnTopMultiple;
    float singlePathSpeed = 0.13f;
    float MoveToStartPositionSpeed = 0.25f;
    Vec2 initPosition;
    Vec3 initScale{1, 1, 1};
    std::vector<Handle<AudioSource>> sound;
    int currentAudioSource = 0;
    Handle<AudioSource> killedPawnSound;
    Handle<AudioSource> inHomeSound;
    Handle<LudoGameController> ludoController;
    Handle<GameDiceController> dice;

    void Highlight(bool active);
    // Legal and, when legal, highlighted.
    bool CheckIfCanMove(int steps);
    // Legal, without touching the highlight (replayed moves are checked with it).
    bool canMove(int steps, bool quiet = false) const;
    // Legal on the board as if only this pawn's own player's pawns stood on it: what no other
    // player's move could change (quiet).
    bool canMoveAmongOwnPawns(int steps) const;
    int GetMoveScore(int steps) const;
    void MakeMove();
    void MakeMovePC();
    void MoveBySteps(int steps);
    void GoToStartPosition();
    void GoToInitPosition(bool callEnd);
    void MoveFinished();
    void RepositionPawns(int otherCount, int currentPosition);
    void UpdatePosition(Vec2 pos);
    void resetScale();
    void setPlayerIndex(int value) { playerIndex = value; }

    bool inJoint() const { return static_cast<bool>(pawnInJoint); }
    bool isHighlighted() const { return highlighted_; }
    // A walk (or the way out of the base) is running; its end-of-move handling is still to come.
    bool isWalking() const { return walking_; }
    bool atHome() const { return currentPosition == static_cast<int>(path.size()) - 1; }
    MoverState moverState() const;

    void start() override;
    void onDisable() override;

private:
    Routine MoveDelayed(int delay, Vec2 from, Vec2 to, float time, bool last, bool playSound);
    // Both walk kinds end in MoveFinished; the rules controller counts them to know when the
    // board is at rest.
    void beginWalk();
    void endWalk();
    // End-of-move handling once the pawn stands in its square's list.
    void finishOnSquare(LudoPathObjectController& square);
    // The steps of finishOnSquare. splitJoint: true when a pair split (the turn then passes
    // through the former partner).
    bool splitJoint(LudoPathObjectController& square);
    void meetPawnsOn(LudoPathObjectController& square);
    enum class HomeArrival { PlayOn, TurnOver };
    HomeArrival countHomeArrival();
    void passTurnOn(bool continueTurn);
    void showSingle();
    void showJoint();
    Vec2 squarePosition(int routeIndex) const;
    void walkOrLeave(int steps);

    bool highlighted_ = false;
    bool walking_ = false;
    Handle<Button> button_;
};

}  // namespace ludo
