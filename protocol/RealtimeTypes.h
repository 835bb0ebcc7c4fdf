// The value types of the realtime service that clients and services share: events and their
// payloads, room properties and options, players, rooms as a member and as the lobby sees them,
// and why a connection ended.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace ludo {

// An event payload: nothing, an integer or a text.
using EventPayload = std::variant<std::monostate, int, std::string>;

struct RealtimeEvent {
    int code = 0;        // 0..255
    int sender = -1;     // actor number of the sending device, stamped by the service
    EventPayload payload;
};

// A custom room property: a 32-bit integer or a text.
using RoomPropertyValue = std::variant<int, std::string>;
using RoomProperties = std::map<std::string, RoomPropertyValue>;

// Custom authentication: the user name must be the account the token was issued to.
struct RealtimeAuth {
    std::string userName;
    std::string token;
    std::string userId;
};

struct RoomOptions {
    int maxPlayers = 0;  // 0: no limit below the service's own
    bool isOpen = true;
    bool isVisible = true;
    RoomProperties customProperties;
    // Names of the custom properties that the lobby list and the random join can see.
    std::vector<std::string> lobbyProperties;
};

struct RealtimePlayer {
    int actorNumber = -1;  // 1, 2, ... in joining order; never reused within a room
    std::string nickName;  // the authenticated user id
};

// The room this client is in, as last reported by the service (updated only from poll()).
struct RealtimeRoom {
    std::string name;
    bool isOpen = true;
    bool isVisible = true;
    int maxPlayers = 0;
    RoomProperties customProperties;
    std::vector<std::string> lobbyProperties;
    std::vector<RealtimePlayer> players;  // ordered by actor number, oneself included
    int masterClientActor = -1;           // the oldest remaining member

    int playerCount() const { return static_cast<int>(players.size()); }
    const RealtimePlayer* player(int actorNumber) const {
        for (const auto& p : players) {
            if (p.actorNumber == actorNumber) return &p;
        }
        return nullptr;
    }
};

// A room as a lookup or the lobby list shows it: only its lobby-visible properties.
struct RoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool isOpen = true;
    RoomProperties customProperties;
};

enum class DisconnectCause {
    DisconnectByClient,    // disconnect() was called
    BackgroundTimeout,     // the app stayed paused longer than the background allowance
    AuthenticationFailed,  // token unknown, expired or issued to another user name
    ServerDisconnect,      // the service closed the connection
    ConnectionLost,        // the transport broke
};

}  // namespace ludo
