// Checked dice as a device sees them: the draws of the current room's match, which the service
// makes from its own and every player's seed (see protocol/DiceDraw.h). The realtime client
// carries the protocol itself (the commitment on joining, the reveal when asked, the answers in
// the room's order); the game asks for its seat's next value and checks the others' rolls.
#pragma once

#include <functional>
#include <optional>

#include "protocol/DiceDraw.h"

namespace ludo {

class ICheckedDice {
public:
    virtual ~ICheckedDice() = default;

    // The current room's match plays checked dice: every seed is in and values are drawn.
    virtual bool active() const = 0;
    // Asks the service for the next value of this device's seat; onDrawn runs when the answer
    // arrives, in the room's order, on the main thread.
    virtual void requestRoll(std::function<void(int value)> onDrawn) = 0;
    // The oldest value the service drew for this actor's seat that no roll has used yet, handed
    // out once: a roll announced without one, or with another value, was not drawn by the service.
    virtual std::optional<int> takeDrawn(int actor) = 0;
    // This device's match is over; the service reveals its seed once it is over for everyone.
    virtual void matchOver() = 0;
    // The record of the current room's match, kept after leaving it until the next room.
    virtual const dice::DrawRecord& record() const = 0;
};

}  // namespace ludo
