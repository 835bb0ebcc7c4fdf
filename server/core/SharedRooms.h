// Rooms that several nodes share. With it, the room service keeps no room of its own: the
// directory, each room's members with their actor numbers, master, flags and properties live
// behind this interface, and every change is one atomic step there that also numbers the
// room's stream entry telling the members about it. The entries then come back to every node
// with a member in the room, in the room's one order (RoomService::applySharedEntry), and each
// node replays them onto its own copy of the room and into the room's local stream, so a
// member on any node sees the same numbered sequence.
//
// Without it the room service holds its rooms in memory, as one node always has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/RealtimeTypes.h"

namespace ludo::core {

class SharedRooms {
public:
    virtual ~SharedRooms() = default;

    // Why a step was refused. Unavailable: the shared state cannot be reached (the node is told
    // through its own road and closes its realtime connections).
    enum class Refusal { NoRoom, RoomExists, RoomClosed, RoomFull, NotMember, NotMaster, Unavailable };

    // A room as a new member finds it: its state after his arrival, which is entry `seq`.
    struct Seat {
        std::string room;
        int actor = 0;
        bool created = false;
        bool quick = false;  // found through the quick-match index (else only by its name)
        int maxPlayers = 0;
        bool open = true;
        bool visible = true;
        int master = 0;
        std::uint64_t seq = 0;
        RoomProperties properties;
        std::vector<std::string> lobbyProperties;
        std::vector<RealtimePlayer> members;  // actor order, the new member included
    };
    using Seated = std::variant<Seat, Refusal>;

    // One entry of a room's stream as the shared state numbered it.
    struct Entry {
        std::string room;
        std::uint64_t seq = 0;
        enum class Kind { Joined, Left, Master, Event, Flags, Properties, Reconnecting, Reconnected, Unknown };
        Kind kind = Kind::Unknown;
        int actor = 0;
        std::string user;
        RealtimeEvent event;  // Event: code and payload (sender = actor)
        std::optional<bool> open;
        std::optional<bool> visible;
        RoomProperties changes;
    };

    struct Listing {
        int playerCount = 0;
        int maxPlayers = 0;
        bool open = true;
        RoomProperties properties;
        std::vector<std::string> lobbyProperties;
    };

    // Joins a random open room filed under matchKey with a free seat of `options.maxPlayers`
    // or, when there is none and newName is not empty, creates one under newName, in one step.
    virtual Seated joinOrCreate(const std::string& matchKey, const std::string& user, const std::string& newName,
                                const RoomOptions& options) = 0;
    // A room found by its exact name and, with a match key, by a random join of that key.
    virtual Seated create(const std::string& name, const std::string& user, const RoomOptions& options,
                          const std::string& matchKey) = 0;
    virtual Seated join(const std::string& name, const std::string& user) = 0;
    virtual std::optional<Listing> find(const std::string& name) = 0;  // nothing: no such room
    // The steps below check that actor is the user's seat in the room, and number the entry.
    virtual std::optional<Refusal> leave(const std::string& name, int actor) = 0;
    // May return before the step is made (a refusal found then is the implementation's to
    // report); a member's later steps still come after it.
    virtual std::optional<Refusal> publish(const std::string& name, int actor, const std::string& user,
                                           const RealtimeEvent& event) = 0;
    virtual std::optional<Refusal> setFlags(const std::string& name, int actor, const std::string& user,
                                            std::optional<bool> open, std::optional<bool> visible) = 0;
    virtual std::optional<Refusal> setProperties(const std::string& name, int actor, const std::string& user,
                                                 const RoomProperties& changes) = 0;
    // A held seat: the member is reconnecting, or is back.
    virtual std::optional<Refusal> notice(const std::string& name, int actor, const std::string& user,
                                          Entry::Kind kind) = 0;
    // The room's entries after seq, oldest first, as far as the shared state still keeps them.
    virtual std::vector<Entry> entriesAfter(const std::string& name, std::uint64_t seq) = 0;
};

}  // namespace ludo::core
