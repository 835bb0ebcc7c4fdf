// Turn-ordered release of a person's events.
#include "match/TurnOrderedEvents.h"

namespace ludo {

void TurnOrderedEvents::pump() {
    if (pumping_) {
        // A nested call only sets the flag; the outer loop then rescans from the lowest player,
        // whose queue may have become releasable after it was passed.
        again_ = true;
        return;
    }
    if (held_ == 0) return;
    pumping_ = true;
    do {
        again_ = false;
        for (auto& [player, queue] : queues_) {
            while (!queue.empty() && mayRelease_(player, queue.front())) {
                // Taken off the queue and uncounted before dispatch, so a nested push sees the
                // true count.
                Item item = std::move(queue.front());
                queue.pop_front();
                if (--held_ == 0 && heldChanged_) heldChanged_(false);
                dispatch_(player, item);
            }
        }
    } while (again_);
    pumping_ = false;
}

bool TurnOrderedEvents::empty() const { return held_ == 0; }

}  // namespace ludo
