// The value types of the chat service that clients and services share: status codes, the
// connection state and the custom authentication.
#pragma once

#include <string>

namespace ludo {

// Online status codes as the chat service defines them.
namespace ChatUserStatus {
constexpr int Offline = 0;
constexpr int Invisible = 1;
constexpr int Online = 2;
constexpr int Away = 3;
constexpr int DND = 4;
constexpr int LFG = 5;
constexpr int Playing = 6;
}  // namespace ChatUserStatus

enum class ChatState { Disconnected, Connecting, Connected, Disconnecting };

// Custom authentication, as for the realtime service: the user name must be the token's account.
struct ChatAuth {
    std::string userId;
    std::string userName;
    std::string token;
};

}  // namespace ludo
