// Rooms on the bus.
#include "server/bus/RoomDirectory.h"

#include "server/bus/BusScripts.h"

namespace ludo::bus {
namespace {

// Turns room operations into script calls and their replies into typed results. Joining, creating
// and the plain reads borrow any connection of the pool, while notices, leaves, publishes and
// changes all go through the one ordered_ member. An error reply passes through refusalOf, which
// separates answers meant for the player from real faults. Seats and stream entries arrive as JSON
// and are checked field by field before a caller sees them.
const Script& script(const std::string& source) {
    // One Script per text for the process: each learns its digest once.
    static std::mutex mutex;
    // Keyed by the address of the text, not its content, so a source must be one lasting string; a
    // temporary would add an entry on each call. Entries are never removed, which keeps the
    // returned references valid.
    static std::map<const std::string*, std::unique_ptr<Script>> scripts;
    std::lock_guard lock(mutex);
    auto& s = scripts[&source];
    if (!s) s = std::make_unique<Script>(source);
    return *s;
}

// Three outcomes: nothing for a reply that is no error, a Refusal for a known code, and a BusError
// for any other error.
std::optional<Refusal> refusalOf(const Reply& reply) {
    if (!reply.isError()) return std::nullopt;
    // The engine puts its generic error prefix before a script's own code.
    std::string_view code = reply.text;
    // "ERR NO_ROOM" becomes "NO_ROOM"; a code that comes without the prefix is left as it is.
    if (code.rfind("ERR ", 0) == 0) code.remove_prefix(4);
    static const std::pair<const char*, Refusal> kCodes[] = {
        {"NO_ROOM", Refusal::NoRoom},       {"ROOM_EXISTS", Refusal::RoomExists}, {"ROOM_CLOSED", Refusal::RoomClosed},
        {"ROOM_FULL", Refusal::RoomFull},   {"NOT_MEMBER", Refusal::NotMember}, {"NOT_MASTER", Refusal::NotMaster},
    };
    for (const auto& [name, refusal] : kCodes) {
        // The whole text must match, so a longer engine message that merely begins with a code
        // still throws.
        if (code == name) return refusal;
    }
    // Anything else is a fault of ours or of the engine, not an answer for the player.
    throw BusError("bus script failed: " + reply.text);
}

// Keeps "not given" apart from false: an unset value is sent as empty text, false as "0".
std::string flag(std::optional<bool> value) { return value ? (*value ? "1" : "0") : ""; }

// The engine's JSON writes an empty array as an empty object.
std::vector<std::string> names(const nlohmann::json& j) {
    // Text that failed to parse ends up here as a non-array too and gives no names.
    std::vector<std::string> out;
    if (!j.is_array()) return out;
    for (const auto& n : j) {
        if (n.is_string()) out.push_back(n.get<std::string>());
    }
    return out;
}

// Makes a failed parse, a null or an array into an empty object, so callers can always treat the
// properties as one.
nlohmann::json object(nlohmann::json j) {
    if (!j.is_object()) return nlohmann::json::object();
    return j;
}

}  // namespace

const char* describe(Refusal refusal) {
    switch (refusal) {
        case Refusal::NoRoom: return "Room does not exist";
        case Refusal::RoomExists: return "A room with that name already exists";
        case Refusal::RoomClosed: return "Room is closed";
        case Refusal::RoomFull: return "Room is full";
        case Refusal::NotMember: return "Not a member of the room";
        case Refusal::NotMaster: return "Only the master client changes the room";
        case Refusal::Malformed: return "Malformed answer of the bus";
    }
    // The switch has no default, so a compiler that warns about unhandled values points out a
    // Refusal added without its text.
    return "Refused";
}

// Bad text parses to a discarded value, which the overload below refuses as not being an object.
std::optional<StreamEntry> parseStreamEntry(const std::string& text) {
    return parseStreamEntry(nlohmann::json::parse(text, nullptr, false));
}

// Room, seq and kind are required and the rest is optional: {"room":"a","seq":7,"kind":"x"} gives
// actor 0 and empty user and body. A field of the wrong type makes the entry nothing rather than
// an exception.
std::optional<StreamEntry> parseStreamEntry(const nlohmann::json& j) {
    if (!j.is_object() || !j.contains("room") || !j.contains("seq") || !j.contains("kind")) return std::nullopt;
    try {
        StreamEntry e;
        e.room = j.at("room").get<std::string>();
        e.seq = j.at("seq").get<std::int64_t>();
        e.kind = j.at("kind").get<std::string>();
        e.actor = j.value("actor", 0);
        e.user = j.value("user", "");
        e.body = j.value("body", "");
        // Both flags are assigned only when the entry carries them, so an entry that does not
        // mention them is not read as false.
        if (j.contains("open")) e.open = j.at("open").get<bool>();
        if (j.contains("visible")) e.visible = j.at("visible").get<bool>();
        // The changes travel as JSON text inside a string; an object in this place would throw and
        // lose the entry.
        e.propertyChanges = j.value("props", "");
        return e;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// ordered_ gets the pool's address and time-out, not one of its connections.
RoomDirectory::RoomDirectory(ConnectionPool& pool, std::string nodeId)
    : pool_(pool), nodeId_(std::move(nodeId)), ordered_(pool.address(), pool.timeout()) {}

// Shared by joinOrCreate, create and join, whose scripts answer with the same JSON. Refusals are
// sorted out first, because an error's text is a code and not JSON.
Outcome<SeatedRoom> RoomDirectory::seated(const Reply& reply) {
    if (auto refusal = refusalOf(reply)) return *refusal;
    auto j = nlohmann::json::parse(reply.text, nullptr, false);
    if (!j.is_object()) return Refusal::Malformed;
    try {
        SeatedRoom r;
        r.room = j.at("room").get<std::string>();
        r.actor = j.at("actor").get<int>();
        r.created = j.at("created").get<bool>();
        r.maxPlayers = j.at("max").get<int>();
        r.open = j.at("open").get<bool>();
        r.visible = j.at("visible").get<bool>();
        r.master = j.at("master").get<int>();
        r.seq = j.at("seq").get<std::int64_t>();
        r.properties = object(j.at("props"));
        // Lobby and quick may be missing from the answer; a field read with at() may not, and its
        // absence makes the answer Malformed.
        r.lobby = names(j.value("lobby", nlohmann::json::array()));
        r.quick = j.value("quick", false);
        // The array becomes a map by actor number: {"actor":3,"user":"ann"} is stored as
        // members[3] = "ann".
        for (const auto& m : j.at("members")) r.members[m.at("actor").get<int>()] = m.at("user").get<std::string>();
        return r;
    } catch (const nlohmann::json::exception&) {
        return Refusal::Malformed;
    }
}

Outcome<SeatedRoom> RoomDirectory::joinOrCreate(const std::string& matchKey, int maxPlayers, const std::string& user,
                                                const std::string& newName, const nlohmann::json& properties,
                                                const std::vector<std::string>& lobby) {
    // Scripts read arguments by position, so this order must match the one listed in BusScripts.h.
    // Properties and lobby names go as JSON text, since each argument is a plain string.
    return seated(pool_.run(script(scripts::joinOrCreate()), {matchKey, std::to_string(maxPlayers), user, nodeId_,
                                                             newName, properties.dump(), nlohmann::json(lobby).dump()}));
}

Outcome<SeatedRoom> RoomDirectory::create(const std::string& name, int maxPlayers, bool open, bool visible,
                                          const nlohmann::json& properties, const std::string& user,
                                          const std::vector<std::string>& lobby, const std::string& matchKey) {
    return seated(pool_.run(script(scripts::create()),
                            {name, std::to_string(maxPlayers), open ? "1" : "0", visible ? "1" : "0",
                             properties.dump(), user, nodeId_, nlohmann::json(lobby).dump(), matchKey}));
}

std::optional<RoomDirectory::Listing> RoomDirectory::look(const std::string& name) {
    auto reply = pool_.command({"HMGET", "ludo:room:" + name, "max", "open", "count", "props", "lobby"});
    if (reply.isError()) throw BusError("bus lookup failed: " + reply.text);
    // HMGET on a missing key still answers five elements, all Nil, so a Nil max is how an unknown
    // room shows.
    if (reply.elements.size() != 5 || reply.elements[0].type == Reply::Type::Nil) return std::nullopt;
    Listing l;
    try {
        // stoi throws on text that is no number, and such a room is treated as not found.
        l.maxPlayers = std::stoi(reply.elements[0].text);
        l.open = reply.elements[1].text == "1";
        l.count = std::stoi(reply.elements[2].text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    l.properties = object(nlohmann::json::parse(reply.elements[3].text, nullptr, false));
    // A room without the lobby field answers Nil with empty text, which is read as an empty list.
    l.lobby = names(nlohmann::json::parse(reply.elements[4].text.empty() ? "[]" : reply.elements[4].text, nullptr, false));
    return l;
}

Outcome<std::int64_t> RoomDirectory::notice(const std::string& name, int actor, const std::string& user,
                                            const std::string& kind) {
    auto reply = ordered_.run(script(scripts::notice()), {name, std::to_string(actor), user, kind});
    if (auto refusal = refusalOf(reply)) return *refusal;
    return static_cast<std::int64_t>(reply.integer);
}

Outcome<SeatedRoom> RoomDirectory::join(const std::string& name, const std::string& user) {
    return seated(pool_.run(script(scripts::join()), {name, user, nodeId_}));
}

bool RoomDirectory::leave(const std::string& name, int actor) {
    auto reply = ordered_.run(script(scripts::leave()), {name, std::to_string(actor)});
    // Called only for its exception on an unknown error. A refusal such as NO_ROOM is dropped, and
    // since an error reply's integer is 0, the method then returns false.
    refusalOf(reply);
    return reply.integer == 1;
}

Outcome<std::int64_t> RoomDirectory::publish(const std::string& name, int actor, const std::string& user,
                                             const std::string& body) {
    auto reply = ordered_.run(script(scripts::publish()), {name, std::to_string(actor), user, body});
    if (auto refusal = refusalOf(reply)) return *refusal;
    return static_cast<std::int64_t>(reply.integer);
}

void RoomDirectory::publishLater(const std::string& name, int actor, const std::string& user, const std::string& body,
                                 Unpublished unpublished) {
    // Runs the same script as publish() through the same ordered_ member, but hands the outcome to
    // a callback. unpublished is called only on failure, so success is silent.
    ordered_.send(script(scripts::publish()), {name, std::to_string(actor), user, body},
                  [unpublished = std::move(unpublished)](std::optional<Reply> reply) {
                      // No reply at all means the connection failed, so the entry may or may not
                      // have been published.
                      if (!reply) return unpublished("the bus was lost");
                      // refusalOf throws on unknown errors; caught here because the caller of
                      // publishLater is not there to receive it.
                      try {
                          if (auto refusal = refusalOf(*reply)) unpublished(describe(*refusal));
                      } catch (const BusError& e) {
                          unpublished(e.what());
                      }
                  });
}

Outcome<std::int64_t> RoomDirectory::change(const std::string& name, int actor, const std::string& user,
                                            std::optional<bool> open, std::optional<bool> visible,
                                            const nlohmann::json& propertyChanges) {
    // An empty object or a non-object is sent as empty text and not as "{}", the same sign for
    // "nothing given" that flag() uses.
    std::string changes = propertyChanges.is_object() && !propertyChanges.empty() ? propertyChanges.dump() : "";
    auto reply = ordered_.run(script(scripts::change()), {name, std::to_string(actor), user, flag(open), flag(visible), changes});
    if (auto refusal = refusalOf(reply)) return *refusal;
    return static_cast<std::int64_t>(reply.integer);
}

std::vector<StreamEntry> RoomDirectory::entriesAfter(const std::string& name, std::int64_t seq) {
    // Reads the whole log and filters here, because XRANGE selects by stream id while seq lies
    // inside the entry's text.
    auto reply = pool_.command({"XRANGE", "ludo:room:" + name + ":log", "-", "+"});
    std::vector<StreamEntry> out;
    for (const auto& item : reply.elements) {
        // [id, [field, value]]
        if (item.elements.size() != 2 || item.elements[1].elements.size() != 2) continue;
        auto entry = parseStreamEntry(item.elements[1].elements[1].text);
        // Strictly greater, so the caller passes the last seq it has: with 7 and a log of 5 to 9
        // it gets 8 and 9, in log order.
        if (entry && entry->seq > seq) out.push_back(std::move(*entry));
    }
    return out;
}

}  // namespace ludo::bus
