// Rooms of the room service on the bus.
#include "server/bus/BusRooms.h"

#include "base/Log.h"
#include "protocol/RealtimeCodec.h"

namespace ludo::bus {
namespace {

using Refused = core::SharedRooms::Refusal;
using Entry = core::SharedRooms::Entry;

// Maps the bus's refusals to the room service's. Malformed has no counterpart there, so it leaves
// the switch and becomes Unavailable, as does a value outside the enum.
Refused refusal(bus::Refusal r) {
    switch (r) {
        case bus::Refusal::NoRoom: return Refused::NoRoom;
        case bus::Refusal::RoomExists: return Refused::RoomExists;
        case bus::Refusal::RoomClosed: return Refused::RoomClosed;
        case bus::Refusal::RoomFull: return Refused::RoomFull;
        case bus::Refusal::NotMember: return Refused::NotMember;
        case bus::Refusal::NotMaster: return Refused::NotMaster;
        case bus::Refusal::Malformed: break;
    }
    return Refused::Unavailable;
}

// Properties the codec cannot read become an empty set, so one bad value does not fail the whole
// seat, listing or entry.
RoomProperties propertiesOf(const nlohmann::json& j) {
    return codec::properties(j).value_or(RoomProperties{});
}

// Turns a join or create result into the service's seat, or passes on the refusal. The seat's seq
// already counts the member's own "joined" entry, since the script seats first and describes the
// room afterwards; entriesAfter with that seq therefore gives only what followed.
core::SharedRooms::Seated seatOf(const Outcome<SeatedRoom>& outcome) {
    if (const auto* r = std::get_if<bus::Refusal>(&outcome)) return refusal(*r);
    const auto& s = std::get<SeatedRoom>(outcome);
    core::SharedRooms::Seat seat;
    seat.room = s.room;
    seat.actor = s.actor;
    seat.created = s.created;
    seat.quick = s.quick;
    seat.maxPlayers = s.maxPlayers;
    seat.open = s.open;
    seat.visible = s.visible;
    seat.master = s.master;
    seat.seq = static_cast<std::uint64_t>(s.seq);
    seat.properties = propertiesOf(s.properties);
    seat.lobbyProperties = s.lobby;
    for (const auto& [actor, user] : s.members) seat.members.push_back(RealtimePlayer{actor, user});
    return seat;
}

// An empty result means success here, and a value is the reason for refusal. The sequence number
// that the step returned is dropped.
std::optional<Refused> stepOf(const Outcome<std::int64_t>& outcome) {
    if (const auto* r = std::get_if<bus::Refusal>(&outcome)) return refusal(*r);
    return std::nullopt;
}

// Translates one stream entry by its kind. The strings compared here are those the scripts pass to
// emit, so a kind renamed or added there has to be changed here as well.
Entry entryOf(const StreamEntry& e) {
    Entry out;
    out.room = e.room;
    out.seq = static_cast<std::uint64_t>(e.seq);
    out.actor = e.actor;
    out.user = e.user;
    if (e.kind == "joined") out.kind = Entry::Kind::Joined;
    else if (e.kind == "left") out.kind = Entry::Kind::Left;
    else if (e.kind == "master") out.kind = Entry::Kind::Master;
    else if (e.kind == "reconnecting") out.kind = Entry::Kind::Reconnecting;
    else if (e.kind == "reconnected") out.kind = Entry::Kind::Reconnected;
    else if (e.kind == "event") {
        out.kind = Entry::Kind::Event;
        // With exceptions turned off, unreadable text gives a discarded value that is not an
        // object. The entry then stays an event with its default code and payload, and its seq is
        // still passed on.
        auto body = nlohmann::json::parse(e.body, nullptr, false);
        if (body.is_object()) {
            out.event.code = body.value("c", 0);
            out.event.payload = codec::payload(body.value("p", nlohmann::json())).value_or(EventPayload{});
        }
        // The sender comes from the entry's actor, which the publish script checked against the
        // member list, and not from the body the sender wrote.
        out.event.sender = e.actor;
    } else if (e.kind == "changed") {
        // The room service changes either the flags or the properties in one step.
        if (!e.propertyChanges.empty()) {
            out.kind = Entry::Kind::Properties;
            // These are only the changed properties, not the room's full set, so the receiver has
            // to merge them into its own copy.
            out.changes = propertiesOf(nlohmann::json::parse(e.propertyChanges, nullptr, false));
        } else {
            out.kind = Entry::Kind::Flags;
            out.open = e.open;
            out.visible = e.visible;
        }
    }
    return out;
}

}  // namespace

BusRooms::BusRooms(ConnectionPool& pool, std::string nodeId, std::function<void()> onUnavailable)
    : onUnavailable_(std::move(onUnavailable)), directory_(pool, std::move(nodeId)) {}

// Runs one directory step on the calling thread. A BusError is logged, reported through
// onUnavailable_ and replaced by whenLost; any other exception passes through. The return type is
// that of fn, which is why the lambdas below spell theirs out: whenLost must convert to it.
template <class Fn>
auto BusRooms::guarded(Fn&& fn, decltype(fn()) whenLost) -> decltype(fn()) {
    try {
        return fn();
    } catch (const BusError& e) {
        log(std::string("Bus: room step failed: ") + e.what());
        if (onUnavailable_) onUnavailable_();
        return whenLost;
    }
}

// An empty newName makes this a join only: when no open room fits, the script answers NO_ROOM
// instead of making one.
core::SharedRooms::Seated BusRooms::joinOrCreate(const std::string& matchKey, const std::string& user,
                                                 const std::string& newName, const RoomOptions& options) {
    return guarded([&]() -> Seated {
        return seatOf(directory_.joinOrCreate(matchKey, options.maxPlayers, user, newName,
                                              codec::toJson(options.customProperties), options.lobbyProperties));
    }, Refused::Unavailable);
}

// The directory takes these arguments in another order than this method does, and several are
// strings side by side, so a mix-up would still compile.
core::SharedRooms::Seated BusRooms::create(const std::string& name, const std::string& user, const RoomOptions& options,
                                           const std::string& matchKey) {
    return guarded([&]() -> Seated {
        return seatOf(directory_.create(name, options.maxPlayers, options.isOpen, options.isVisible,
                                        codec::toJson(options.customProperties), user, options.lobbyProperties,
                                        matchKey));
    }, Refused::Unavailable);
}

core::SharedRooms::Seated BusRooms::join(const std::string& name, const std::string& user) {
    return guarded([&]() -> Seated { return seatOf(directory_.join(name, user)); }, Refused::Unavailable);
}

// Nothing is returned both for a room that does not exist and for a lost bus; only the call to
// onUnavailable_ tells them apart.
std::optional<core::SharedRooms::Listing> BusRooms::find(const std::string& name) {
    return guarded([&]() -> std::optional<Listing> {
        auto l = directory_.look(name);
        if (!l) return std::nullopt;
        return Listing{l->count, l->maxPlayers, l->open, propertiesOf(l->properties), l->lobby};
    }, std::nullopt);
}

// The directory answers with a plain yes or no, so a false result is reported as NotMember,
// whether the room or just the member is gone.
std::optional<Refused> BusRooms::leave(const std::string& name, int actor) {
    return guarded([&]() -> std::optional<Refused> {
        return directory_.leave(name, actor) ? std::nullopt : std::optional(Refused::NotMember);
    }, Refused::Unavailable);
}

std::optional<Refused> BusRooms::publish(const std::string& name, int actor, const std::string& user,
                                         const RealtimeEvent& event) {
    // Not waited for: the caller's thread relays the next event meanwhile. The node has
    // checked the membership on its own copy of the room already, so a refusal here is a
    // member who left at the same moment; it is logged, at most once a second.
    nlohmann::json body{{"c", event.code}, {"p", codec::toJson(event.payload)}};
    // The callback runs later on the pipeline's thread, so it holds its own copy of the name. The
    // limiter is shared by all rooms: a failure in one room can keep another room's failure in the
    // same second out of the log.
    directory_.publishLater(name, actor, user, body.dump(), [this, name](const std::string& why) {
        if (unpublished_.allow()) log("Bus: an event of room " + name + " was not published: " + why);
    });
    // Success here means only that the event was handed over, not that it was stored or published.
    return std::nullopt;
}

// A flag left as nullopt stays as it is. The script checks membership and master in the same step
// as the change, so a master who was just replaced gets NotMaster.
std::optional<Refused> BusRooms::setFlags(const std::string& name, int actor, const std::string& user,
                                          std::optional<bool> open, std::optional<bool> visible) {
    return guarded([&]() -> std::optional<Refused> {
        return stepOf(directory_.change(name, actor, user, open, visible, nlohmann::json::object()));
    }, Refused::Unavailable);
}

std::optional<Refused> BusRooms::setProperties(const std::string& name, int actor, const std::string& user,
                                               const RoomProperties& changes) {
    // An empty change counts as done without a bus step, so neither membership nor master is
    // checked for it and no entry is emitted.
    if (changes.empty()) return std::nullopt;
    return guarded([&]() -> std::optional<Refused> {
        return stepOf(directory_.change(name, actor, user, std::nullopt, std::nullopt, codec::toJson(changes)));
    }, Refused::Unavailable);
}

std::optional<Refused> BusRooms::notice(const std::string& name, int actor, const std::string& user, Entry::Kind kind) {
    // Any kind other than Reconnecting goes out as "reconnected", so callers should pass only
    // these two kinds. The script accepts no other text.
    const char* text = kind == Entry::Kind::Reconnecting ? "reconnecting" : "reconnected";
    return guarded([&]() -> std::optional<Refused> { return stepOf(directory_.notice(name, actor, user, text)); },
                   Refused::Unavailable);
}

// A lost bus gives an empty list, the same as when nothing is new, so a caller cannot take an
// empty result as proof that it is up to date.
std::vector<Entry> BusRooms::entriesAfter(const std::string& name, std::uint64_t seq) {
    return guarded([&]() -> std::vector<Entry> {
        std::vector<Entry> out;
        for (const auto& e : directory_.entriesAfter(name, static_cast<std::int64_t>(seq))) out.push_back(ludo::bus::entryOf(e));
        return out;
    }, {});
}

std::optional<Entry> BusRooms::entryOf(const std::string& text) {
    auto e = parseStreamEntry(text);
    if (!e) return std::nullopt;
    // The qualified name is needed: inside the class, plain entryOf finds the static members and
    // hides the free function that does the translation.
    return ludo::bus::entryOf(*e);
}

std::optional<Entry> BusRooms::entryOf(const nlohmann::json& message) {
    auto e = parseStreamEntry(message);
    if (!e) return std::nullopt;
    return ludo::bus::entryOf(*e);
}

}  // namespace ludo::bus
