// What the chat service tells one connection, in delivery order, and what a client asks of it.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "protocol/ChatTypes.h"
#include "protocol/ServiceError.h"

namespace ludo {

namespace chat {

struct Connected {};
struct Subscribed { std::vector<std::string> channels; std::vector<bool> results; };
struct Unsubscribed { std::vector<std::string> channels; };
struct StatusUpdate { std::string user; int status = 0; bool gotMessage = false; std::string message; };
struct PrivateMessage { std::string sender; std::string message; std::string channelName; };
struct Disconnected {};
// A request the service refused; re names the request's type.
struct Refused { ServiceError error; std::string re; };

}  // namespace chat

using ChatMessage = std::variant<chat::Connected, chat::Subscribed, chat::Unsubscribed,
                                 chat::StatusUpdate, chat::PrivateMessage, chat::Disconnected,
                                 chat::Refused>;

// What a chat client asks of the service, after its hello.
namespace chatc {

struct Hello { ChatAuth auth; std::string appId; std::string appVersion; };
struct Subscribe { std::vector<std::string> channels; };
struct Unsubscribe { std::vector<std::string> channels; };
struct SetStatus { int status = 0; std::string message; };
struct AddFriends { std::vector<std::string> users; };
struct RemoveFriends { std::vector<std::string> users; };
struct PrivateMessage { std::string target; std::string message; };
struct Bye {};

}  // namespace chatc

using ChatCommand = std::variant<chatc::Subscribe, chatc::Unsubscribe, chatc::SetStatus, chatc::AddFriends,
                                 chatc::RemoveFriends, chatc::PrivateMessage, chatc::Bye>;

}  // namespace ludo
