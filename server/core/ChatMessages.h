// What the chat service tells one connection, in delivery order.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "server/core/RealtimeMessages.h"

namespace ludo::core {

namespace chat {

struct Connected {};
struct Subscribed { std::vector<std::string> channels; std::vector<bool> results; };
struct Unsubscribed { std::vector<std::string> channels; };
struct StatusUpdate { std::string user; int status = 0; bool gotMessage = false; std::string message; };
struct PrivateMessage { std::string sender; std::string message; std::string channelName; };
struct Disconnected {};

}  // namespace chat

using ChatMessage = std::variant<chat::Connected, chat::Subscribed, chat::Unsubscribed,
                                 chat::StatusUpdate, chat::PrivateMessage, chat::Disconnected>;

// Called with the chat service's lock held, in delivery order; must only queue and return.
using ChatSink = std::function<void(ChatMessage)>;

}  // namespace ludo::core
