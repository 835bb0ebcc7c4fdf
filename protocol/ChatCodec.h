// The one JSON codec of the chat protocol, for both ends of the WebSocket: what the service tells
// a client (ChatMessage) and what a client asks (hello, ChatCommand). Decoding never throws and
// answers a malformed message with the reason. Documented in docs/protocol.md.
#pragma once

#include <string>
#include <string_view>

#include "protocol/ChatMessages.h"
#include "protocol/Json.h"
#include "protocol/ServiceError.h"

namespace ludo::codec {

std::string encode(const ChatMessage& message);
Result<ChatMessage> decodeChatMessage(std::string_view text);

std::string encode(const chatc::Hello& hello);
std::string encode(const ChatCommand& command);
Result<chatc::Hello> decodeChatHello(const json::Json& msg);
Result<ChatCommand> decodeChatCommand(const std::string& type, const json::Json& msg);

}  // namespace ludo::codec
