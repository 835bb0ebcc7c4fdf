// The checked dice of one room, as the room service keeps them: the service's secret seed and
// the hash it publishes when the room is made; each member's commitment on joining and his seed
// when the match starts (the room closes); the values drawn in the order members ask for them;
// the bots' schedule drawn the same way; and the seed revealed once the match is over for every
// member still there. Checked dice are played only when every member's device said so in its
// hello; otherwise the room plays as before and none of this shows.
//
// The room service calls it under its own lock and appends what it answers (Steps) to the
// room's stream, so the draws take their place in the one order of the room.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/DiceDraw.h"
#include "protocol/RealtimeTypes.h"
#include "protocol/ServiceError.h"

namespace ludo::core {

class RoomDraws {
public:
    struct Member {
        int actor = -1;
        std::string nick;
        bool supportsDice = false;
    };
    // What the room appends after a step, in this order.
    struct Steps {
        std::optional<std::string> botSchedule;  // the new "bt" property
        std::vector<RealtimeEvent> events;       // from the service (sender 0), to every member
        std::optional<dice::DrawRecord> finished;  // the whole record, once the seed is revealed
    };

    explicit RoomDraws(std::string room);

    const std::string& commitment() const { return record_.serviceCommitment; }
    bool open() const { return phase_ == Phase::Open; }
    // The bots' schedule in the room is the service's draw: nobody may set another.
    bool drewBotSchedule() const { return !record_.botDice.empty(); }

    // An event with a dice code from a member. The requests are consumed here (never relayed);
    // a service-only code from a member is refused.
    Status memberEvent(int actor, int code, const EventPayload& payload, const std::vector<Member>& members,
                       const std::string& botSchedule, Steps& out);
    // The master closed the room: the seats are set and the match starts.
    void closed(const std::vector<Member>& members, Steps& out);
    // A member left (the remaining members are given).
    void left(int actor, const std::vector<Member>& remaining, const std::string& botSchedule, Steps& out);
    // Stamps the record's time when it is finished.
    void setClock(std::int64_t nowMs) { nowMs_ = nowMs; }

private:
    enum class Phase { Committing, Revealing, Open, Over, Off };
    void turnOff(const std::string& why);
    void openIfAllRevealed(const std::vector<Member>& members, const std::string& botSchedule, Steps& out);
    void finishIfAllDone(const std::vector<Member>& members, Steps& out);
    void finish(Steps& out, bool announce);
    RealtimeEvent fromService(int code, EventPayload payload) const;

    Phase phase_ = Phase::Committing;
    dice::Seed secret_{};
    dice::DrawRecord record_;
    std::map<int, dice::SeatSeed> seats_;  // by actor: the order seeds are hashed in
    std::optional<dice::Draws> draws_;     // once open
    std::set<int> done_;
    std::uint64_t drawn_ = 0;
    std::int64_t nowMs_ = 0;
};

// Replaces the die values of a bots' schedule ("v,v,...;d,d,...") and keeps its delays, which
// only pace the bots. Empty when the text has no delay part to keep.
std::optional<std::string> withBotDice(const std::string& schedule, const std::vector<int>& dice);

}  // namespace ludo::core
