// Holds each person's turn events (die rolls, pawn moves, turn ends, finishes) and his
// departure until this device's turn cycle has reached the point where his own device sent
// them. Every device plays the bots on its own clock, so a device may still be in a bot's turn
// when the next person's roll arrives; applying it then would put the roll before the bot's
// move here and after it there. A person acts only in his own turn, so his events wait until
// that turn runs here; a finish that ends the match for him waits until nobody else still
// plays; a departure lands at his turn, the one point every device agrees on.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/Realtime.h"

namespace ludo {

class TurnOrderedEvents {
public:
    struct Item {
        bool departure = false;
        RealtimeEvent event;
        // A change of the device that plays this seat (taken over while its own is cut off,
        // given back when it returns): `player` then names who plays it from here on.
        bool seatChange = false;
        std::string player;
        // A roll or move that a stand-in sent for this seat, accepted when it arrived.
        bool standIn = false;
    };
    using MayRelease = std::function<bool(int player, const Item& item)>;
    using Dispatch = std::function<void(int player, const Item& item)>;
    // Told when the first item is held and when the last is let go (or dropped): pumping
    // with nothing held does nothing, so the owner need not pump until told again.
    using HeldChanged = std::function<void(bool anyHeld)>;

    TurnOrderedEvents(MayRelease mayRelease, Dispatch dispatch, HeldChanged heldChanged = {})
        : mayRelease_(std::move(mayRelease)), dispatch_(std::move(dispatch)), heldChanged_(std::move(heldChanged)) {}

    void push(int player, Item item) {
        queues_[player].push_back(std::move(item));
        if (++held_ == 1 && heldChanged_) heldChanged_(true);
    }
    // Releases, in each person's order, everything that may run now; safe to call from inside
    // a dispatch (the outer call then looks again).
    void pump();
    bool empty() const;
    void clear() {
        queues_.clear();
        const bool wasHeld = held_ != 0;
        held_ = 0;
        if (wasHeld && heldChanged_) heldChanged_(false);
    }

private:
    MayRelease mayRelease_;
    Dispatch dispatch_;
    HeldChanged heldChanged_;
    std::map<int, std::deque<Item>> queues_;
    std::size_t held_ = 0;  // items in all queues: a frame with none held looks at no queue
    bool pumping_ = false;
    bool again_ = false;
};

}  // namespace ludo
