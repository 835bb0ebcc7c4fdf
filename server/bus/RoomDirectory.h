// Rooms shared by every node: the directory of rooms by name, the quick-match index, each
// room's members with their actor numbers, its master, flags and properties, and the room's
// ordered stream. Every call is one atomic script (BusScripts.h): the change and the stream
// entry telling the members about it are one step, and entries reach each node that has a
// member in the room in that room's one order, over the node's channel (BusSubscriber).
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/bus/RedisClient.h"
#include "server/bus/StepPipeline.h"

namespace ludo::bus {

// Why the directory refused; a broken bus is a BusError instead.
enum class Refusal { NoRoom, RoomExists, RoomClosed, RoomFull, NotMember, NotMaster, Malformed };
const char* describe(Refusal refusal);

// A room as a new member finds it.
struct SeatedRoom {
    std::string room;
    int actor = 0;
    bool created = false;
    int maxPlayers = 0;
    bool open = true;
    bool visible = true;
    int master = 0;
    std::int64_t seq = 0;                // the stream's position after this member's arrival
    nlohmann::json properties;           // an object
    std::vector<std::string> lobby;      // names of the properties the lobby sees
    bool quick = false;                  // filed under a match key
    std::map<int, std::string> members;  // actor number -> user, the new one included
};

template <class T>
using Outcome = std::variant<T, Refusal>;

// One entry of a room's stream as the nodes receive it.
struct StreamEntry {
    std::string room;
    std::int64_t seq = 0;
    std::string kind;  // "joined", "left", "master", "event", "changed"
    int actor = 0;
    std::string user;  // joined, left
    std::string body;  // event: the payload as the sender's node encoded it
    std::optional<bool> open;
    std::optional<bool> visible;
    std::string propertyChanges;  // changed: a JSON object, null values remove
};
std::optional<StreamEntry> parseStreamEntry(const std::string& text);
std::optional<StreamEntry> parseStreamEntry(const nlohmann::json& message);  // parsed already

class RoomDirectory {
public:
    RoomDirectory(ConnectionPool& pool, std::string nodeId);

    // Joins a random open room of this match key with a free seat, or creates one under the
    // given new name, in one step: two nodes never both create when one room would do.
    // An empty newName only joins (NoRoom when none fits).
    Outcome<SeatedRoom> joinOrCreate(const std::string& matchKey, int maxPlayers, const std::string& user,
                                     const std::string& newName, const nlohmann::json& properties,
                                     const std::vector<std::string>& lobby = {});
    // A room found by its exact name; with a match key also filed in the quick-match index
    // (without one, as private codes are, never).
    Outcome<SeatedRoom> create(const std::string& name, int maxPlayers, bool open, bool visible,
                               const nlohmann::json& properties, const std::string& user,
                               const std::vector<std::string>& lobby = {}, const std::string& matchKey = {});
    // What a lookup by name shows: nothing when there is no such room.
    struct Listing {
        int count = 0;
        int maxPlayers = 0;
        bool open = true;
        nlohmann::json properties;
        std::vector<std::string> lobby;
    };
    std::optional<Listing> look(const std::string& name);
    Outcome<SeatedRoom> join(const std::string& name, const std::string& user);
    // False when the actor was not (or no longer) a member.
    bool leave(const std::string& name, int actor);
    // The member check and the publish in one step; the entry's sequence number.
    Outcome<std::int64_t> publish(const std::string& name, int actor, const std::string& user,
                                  const std::string& body);
    // The same step without waiting for it: `unpublished` hears, on the pipeline's thread, why
    // it did not go through (a refusal, or the bus lost on the way), and nothing when it did.
    using Unpublished = std::function<void(const std::string& why)>;
    void publishLater(const std::string& name, int actor, const std::string& user, const std::string& body,
                      Unpublished unpublished);
    Outcome<std::int64_t> change(const std::string& name, int actor, const std::string& user,
                                 std::optional<bool> open, std::optional<bool> visible,
                                 const nlohmann::json& propertyChanges);
    // Leaving, publishing, changes and notices go through one pipeline, in the order they were
    // made: a member's event is never overtaken by his own later step.
    // The room's entries after a sequence number, from its short log (a node that lost its
    // subscription for a moment reads back what it missed).
    std::vector<StreamEntry> entriesAfter(const std::string& name, std::int64_t seq);

    // "reconnecting" or "reconnected": a held seat's notices, after the same member check.
    Outcome<std::int64_t> notice(const std::string& name, int actor, const std::string& user, const std::string& kind);

    const std::string& nodeId() const { return nodeId_; }

private:
    Outcome<SeatedRoom> seated(const Reply& reply);

    ConnectionPool& pool_;
    std::string nodeId_;
    StepPipeline ordered_;
};

}  // namespace ludo::bus
