// What the rules need from the match controller that owns the turn cycle: its turn timers, the
// end of a turn, the finish of a player, whose turn it is and the turn sound. The match
// controller implements it as a component on the object the rules controller is given as
// `GameGui`; tests put a recording double there.
#pragma once

namespace ludo {

class IGameGUIController {
public:
    virtual ~IGameGUIController() = default;
    // Pauses the current player's turn timer.
    virtual void PauseTimers() = 0;
    // Refills and resumes the current player's turn timer.
    virtual void restartTimer() = 0;
    // Ends the current turn (for a bot, locally; for the local player, with the turn event).
    virtual void SendFinishTurn() = 0;
    // The current player's last needed pawn reached home: records his placing.
    virtual void FinishedGame() = 0;
    // Player index whose turn it is.
    virtual int GetCurrentPlayerIndex() const = 0;
    // Plays the sound that tells the local player his die is ready (myTurnSource).
    virtual void playMyTurnSound() = 0;
    // Whether this device plays that player's seat now: its own seat, unless the connection is
    // cut or another device plays it meanwhile; or a cut-off player's seat that this device
    // plays by the turn timer for him. `localSeat` is the answer of a controller that knows no
    // more than which seat is the local one.
    virtual bool playsSeatHere(int /*playerIndex*/, bool localSeat) const { return localSeat; }
    // How many turns have begun so far. A turn end sent with a delay ends its own turn only:
    // meanwhile the turn may have passed on (a player's departure passes it at once), and the
    // next one is not this device's to end.
    virtual int turnsBegun() const { return 0; }
};

}  // namespace ludo
