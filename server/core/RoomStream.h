// The stream of one room: everything its members learn about it (events, players entering and
// leaving, master switches, property and flag changes) as one sequence, numbered from 1, in the
// order the room service accepted it, and identical for every member.
//
// The room service decides the order (it appends under its own lock) and owns the relay rule;
// a stream only numbers the entries and carries each to every subscribed member but the one it
// skips (an event's sender). This is the seam behind which a room's members may live on other
// nodes: LocalRoomStreams delivers to sinks in this process, another implementation may carry
// the same entries through a shared bus, as long as each member receives them in sequence.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/RealtimeMessages.h"
#include "server/core/Sinks.h"

namespace ludo::core {

class RoomStream {
public:
    virtual ~RoomStream() = default;

    // From now on `actor` receives every appended entry through `sink`, in sequence.
    virtual void subscribe(int actor, RoomEntrySink sink) = 0;
    virtual void unsubscribe(int actor) = 0;

    // Numbers the entry (its seq field) and delivers it to every subscriber except skipActor
    // (-1: nobody is skipped). Returns the entry's number. The service calls one stream from
    // one thread at a time, but different rooms' streams at the same time.
    virtual std::uint64_t append(RealtimeMessage entry, int skipActor = -1) = 0;

    // The number of the last entry appended (0 before the first), the point a new member's
    // snapshot of the room stands at.
    virtual std::uint64_t lastSeq() const = 0;

    // An entry as it was appended, kept so that a member coming back after a cut can be given
    // what he missed.
    struct Kept {
        RealtimeMessage entry;
        int skipActor = -1;
    };
    // The entries after `seq`, oldest first, or nothing when the stream no longer keeps all of
    // them (it keeps a bounded backlog) or `seq` lies beyond its end.
    virtual std::optional<std::vector<Kept>> entriesAfter(std::uint64_t seq) const = 0;
};

// Opens the stream of a room when the room is made; the stream is dropped with the room.
class RoomStreams {
public:
    virtual ~RoomStreams() = default;
    // realm: the application id and game version the room belongs to; room: its exact name.
    // lastSeq: the number the stream stands at already (a node's copy of a room that several
    // nodes share starts where the room's stream stood when its first member here arrived).
    virtual std::unique_ptr<RoomStream> open(const std::string& realm, const std::string& room,
                                             std::uint64_t lastSeq = 0) = 0;
};

// One node: entries go straight to the members' sinks, which queue them for their transport.
// Each stream keeps its last `backlog` entries.
class LocalRoomStreams final : public RoomStreams {
public:
    explicit LocalRoomStreams(std::size_t backlog = 1024) : backlog_(backlog) {}
    std::unique_ptr<RoomStream> open(const std::string& realm, const std::string& room,
                                     std::uint64_t lastSeq = 0) override;

private:
    std::size_t backlog_;
};

// Writes an entry's number into its seq field; entries that are not room-stream messages
// (lobby, answers to one connection) have none and are left as they are.
void stampSeq(RealtimeMessage& entry, std::uint64_t seq);

}  // namespace ludo::core
