// Realtime rooms and lobby, in memory. Connections authenticate with a realtime token; rooms are
// shared between connections of the same application id and game version (a realm).
//
// What it guarantees whatever a client sends:
// - the nick name of a member is its authenticated account id;
// - everything a member learns about its room (events, players entering and leaving, master
//   switches, property and flag changes) is one numbered stream (RoomStream), in the order this
//   service accepted it, identical for every member; transports only carry it;
// - the relay rule lives here: an event's code is 0..255, its text within the size limit, its
//   sender a member, stamped with its actor number, and it reaches every member but the sender;
// - the lobby lists only visible rooms the service named itself; rooms created with a chosen
//   name (private codes) are found only by exact name; lookups are rate-limited per
//   connection, and lookups and joins by a name that does not exist per address and per
//   account, so nobody walks the code space by opening more connections;
// - only the master client changes a room's properties and its open and visible flags;
// - lobby-visible properties are bounded in count and bytes, and lobby lists are coalesced to
//   one per list interval, so no client can make the lobby a flood;
// - the master client is the oldest remaining member; an empty room is removed;
// - a member whose connection is cut without a goodbye keeps his seat for a grace period
//   (others are told he is reconnecting); back within it with the same account, he receives
//   every entry he missed in order, and no departure happens; otherwise he leaves as usual;
// - the dice of a room whose members all play checked dice are drawn here (RoomDraws): event
//   codes 191..198 are the service's own, consumed or sent by it and never relayed, and the
//   room property "dc" is the service's alone. (Rooms shared between nodes play as before.)
// With shared rooms attached (several nodes), the rooms live in the shared state and every
// change is one step there; this service keeps a copy of each room that has a member on this
// node, replays the room's numbered entries onto it as they come back, and delivers them to
// its members here, so members on different nodes see one order.
// Thread-safe: one lock guards all state, taken exclusively by everything but the events of a
// room of this node, which take it shared and then their room's own lock: rooms relay in
// parallel while each room's stream keeps one order. Sinks are called under these locks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "protocol/DiceDraw.h"
#include "protocol/RealtimeTypes.h"
#include "protocol/ServiceError.h"
#include "server/core/Clock.h"
#include "server/core/Sinks.h"
#include "server/core/Settings.h"
#include "server/core/SharedRooms.h"
#include "server/core/TokenService.h"

namespace ludo::core {

class RoomStreams;

class RoomService {
public:
    // streams: where the rooms' streams live; empty means this process (LocalRoomStreams).
    RoomService(TokenService& tokens, const Clock& clock, const ServiceSettings& settings,
                std::shared_ptr<RoomStreams> streams = nullptr);
    ~RoomService();

    // Authenticates and opens a connection; on success the sink at once gets ConnectedToMaster.
    // On failure nothing is opened and the caller reports AuthenticationFailed. peerAddress is
    // the client's network address (empty: not limited by address).
    // features: what the client's hello lists (see RealtimeMessages.h). The entries of the
    // room stream go to entrySink when one is given (shared by all receivers, in the same order
    // with the sink's messages, as both are called under the service's lock), else a copy of
    // each to sink.
    Result<ConnectionId> connect(const RealtimeAuth& auth, const std::string& applicationId,
                                 const std::string& gameVersion, RealtimeSink sink,
                                 const std::string& peerAddress = {},
                                 const std::vector<std::string>& features = {}, RoomEntrySink entrySink = {});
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
    // The quick match's one step: joins a random room as joinRandomRoom would pick it (the sink
    // gets what a join gets), or else creates a room the service names with these options (what
    // a create gets), under one lock, so players asking at once meet instead of each opening a
    // room. Failures arrive as CreateRoomFailed.
    Status joinRandomOrCreateRoom(ConnectionId connection, const RoomProperties& expected, int maxPlayers,
                                  const RoomOptions& options);
    Status joinRoom(ConnectionId connection, const std::string& name);
    Status leaveRoom(ConnectionId connection);
    Status setRoomOpen(ConnectionId connection, bool open);
    Status setRoomVisible(ConnectionId connection, bool visible);
    Status setRoomProperties(ConnectionId connection, const RoomProperties& properties);
    Status raiseEvent(ConnectionId connection, int code, const EventPayload& payload);
    // After a cut: the account takes back the seat it holds in the room. The sink gets
    // Rejoined and then every entry of the room's stream after lastSeq that it would have
    // received, before anything new; or RejoinFailed when the seat is no longer held or those
    // entries are no longer kept (the seat is then given up at once).
    Status rejoinRoom(ConnectionId connection, const std::string& name, std::uint64_t lastSeq);

    // Gives up the seats whose reconnect grace has passed (the usual departure). The server
    // calls it about once a second.
    void expireHeldSeats();

    // Rooms from now on live in the shared state (null: in this process again). Attach before
    // the first connection; the shared rooms must outlive the attachment.
    void attachShared(SharedRooms* shared);
    // An entry of a shared room's stream with a member on this node; a room's entries arrive
    // in their order, from any thread (one that holds no lock of this service).
    void applySharedEntry(const SharedRooms::Entry& entry);
    // The shared state is out of reach: this node's copies of shared rooms are dropped (their
    // connections are being closed; the others learn of the departures from the shared state).
    void sharedLost();

    // Where a finished match's draw record goes (the players' records keep their dice); called
    // outside the lock. Unset: records are dropped.
    using DrawArchive = std::function<void(const dice::DrawRecord&)>;
    void setDrawArchive(DrawArchive archive);

    // For tests and the server's status line.
    std::size_t roomCount() const;
    std::size_t connectionCount() const;

    // Sends the lobby lists that waited for the list interval to pass; a transport calls it
    // about once an interval (nothing waits when the interval is 0).
    void flushLobbyLists();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ludo::core
