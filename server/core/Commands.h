// A client's command carried out on the service it is for: one dispatch, used by every transport
// (the server's WebSocket sessions and the in-process clients), so a transport only moves it.
// Outcomes the client has a callback for arrive through the connection's sink; the status
// reports a request that is wrong in itself. A goodbye (Bye) is the transport's own business.
#pragma once

#include "protocol/ChatMessages.h"
#include "protocol/RealtimeMessages.h"
#include "protocol/ServiceError.h"
#include "server/core/ChatService.h"
#include "server/core/RoomService.h"

namespace ludo::core {

Status execute(RoomService& rooms, ConnectionId connection, const RealtimeCommand& command);
Status execute(ChatService& chat, ConnectionId connection, const ChatCommand& command);

}  // namespace ludo::core
