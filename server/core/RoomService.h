// Realtime rooms and lobby, in memory. Connections authenticate with a realtime token; rooms are
// shared between connections of the same application id and game version (a realm).
//
// What it guarantees whatever a client sends:
// - the nick name of a member is its authenticated account id;
// - every relayed event carries the sender's actor number, stamped here, and reaches every
//   other member in the order sent (one lock orders everything);
// - the lobby lists only visible rooms the service named itself; rooms created with a chosen
//   name (private codes) are found only by exact name, and lookups are rate-limited;
// - the master client is the oldest remaining member; an empty room is removed.
// Thread-safe: one mutex guards all state; sinks are called under it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "protocol/RealtimeTypes.h"
#include "protocol/ServiceError.h"
#include "server/core/Clock.h"
#include "server/core/Sinks.h"
#include "server/core/Settings.h"
#include "server/core/TokenService.h"

namespace ludo::core {

class RoomService {
public:
    RoomService(TokenService& tokens, const Clock& clock, const ServiceSettings& settings);
    ~RoomService();

    // Authenticates and opens a connection; on success the sink at once gets ConnectedToMaster.
    // On failure nothing is opened and the caller reports AuthenticationFailed.
    Result<ConnectionId> connect(const RealtimeAuth& auth, const std::string& applicationId,
                                 const std::string& gameVersion, RealtimeSink sink);
    // Leaves any room (others are told) and forgets the connection. The sink gets
    // Disconnected(cause) unless the cause is ConnectionLost (nobody to tell).
    void disconnect(ConnectionId connection, DisconnectCause cause);

    // Commands. Outcomes that the client has a callback for arrive through the sink (e.g.
    // JoinRoomFailed); the returned status reports requests that are wrong in themselves
    // (unknown connection, bad sizes, not in a room), which the client only logs.
    Status joinLobby(ConnectionId connection);
    Status leaveLobby(ConnectionId connection);
    Status findRoom(ConnectionId connection, std::uint64_t requestId, const std::string& name);
    Status joinRandomRoom(ConnectionId connection, const RoomProperties& expected, int maxPlayers);
    Status createRoom(ConnectionId connection, const std::string& name, const RoomOptions& options);
    Status joinRoom(ConnectionId connection, const std::string& name);
    Status leaveRoom(ConnectionId connection);
    Status setRoomOpen(ConnectionId connection, bool open);
    Status setRoomVisible(ConnectionId connection, bool visible);
    Status setRoomProperties(ConnectionId connection, const RoomProperties& properties);
    Status raiseEvent(ConnectionId connection, int code, const EventPayload& payload);

    // For tests and the server's status line.
    std::size_t roomCount() const;
    std::size_t connectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ludo::core
