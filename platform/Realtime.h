// The realtime service as the game sees it: rooms of players and numbered events between them.
// Every callback and every received event is delivered on the main thread between frames.
#pragma once

#include <functional>
#include <string>
#include <variant>

namespace ludo {

// An event payload: nothing, an integer or a text.
using EventPayload = std::variant<std::monostate, int, std::string>;

struct RealtimeEvent {
    int code = 0;        // 0..255
    int sender = -1;     // actor number of the sending device, stamped by the service
    EventPayload payload;
};

class IRealtime {
public:
    virtual ~IRealtime() = default;

    // Sends an event to every other member of the current room, in order. The sender does not
    // receive its own event.
    virtual void raiseEvent(int code, EventPayload payload) = 0;

    // Handlers receive every event of the room; the returned id removes the handler again.
    virtual int addEventHandler(std::function<void(const RealtimeEvent&)> handler) = 0;
    virtual void removeEventHandler(int id) = 0;
};

}  // namespace ludo
