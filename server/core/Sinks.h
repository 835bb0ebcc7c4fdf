// How the services reach one connection: its id, and the sink that takes what the service tells
// it. A sink is called with the service's lock held, in delivery order: it must only queue the
// message (never call back into the service) and return.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"

namespace ludo::core {

using ConnectionId = std::uint64_t;

using RealtimeSink = std::function<void(RealtimeMessage)>;
using ChatSink = std::function<void(ChatMessage)>;

// One entry of a room's stream as its receivers get it: made once when it is appended and
// shared by all of them, so a room of four costs one entry, not three copies, and a transport
// that sends text encodes it once for everybody.
class RoomEntry {
public:
    explicit RoomEntry(RealtimeMessage message) : message_(std::move(message)) {}
    const RealtimeMessage& message() const { return message_; }
    // The entry in the wire's JSON, encoded by the first receiver that asks; safe from any
    // thread, and the same bytes for every receiver.
    const std::string& text() const;

private:
    RealtimeMessage message_;
    mutable std::once_flag encoded_;
    mutable std::string text_;
};
using SharedRoomEntry = std::shared_ptr<const RoomEntry>;

// Takes the entries of a room's stream, under the same rules as a RealtimeSink.
using RoomEntrySink = std::function<void(const SharedRoomEntry&)>;
// For receivers that want the message itself (the in-process transport): each gets a copy.
RoomEntrySink copyingEntrySink(RealtimeSink sink);

}  // namespace ludo::core
