// How the services reach one connection: its id, and the sink that takes what the service tells
// it. A sink is called with the service's lock held, in delivery order: it must only queue the
// message (never call back into the service) and return.
#pragma once

#include <cstdint>
#include <functional>

#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"

namespace ludo::core {

using ConnectionId = std::uint64_t;

using RealtimeSink = std::function<void(RealtimeMessage)>;
using ChatSink = std::function<void(ChatMessage)>;

}  // namespace ludo::core
