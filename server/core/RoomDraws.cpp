// Checked dice of one room.
#include "server/core/RoomDraws.h"

#include <algorithm>

#include "base/Log.h"

namespace ludo::core {
namespace {

// Runs the commit and reveal exchange that makes one room's dice checkable. The constructor draws
// the service's secret and its hash. Members send their hashes through memberEvent, closed
// publishes the service's hash and asks for the seeds, and openIfAllRevealed builds the dice
// generator from the secret and those seeds. Rolls then collect in record_ until finish discloses
// the secret and hands the record out. phase_ decides which events are accepted, and results leave
// through the Steps argument for the caller to act on.
Status refused(std::string why) { return serviceError(ErrorCode::InvalidRequest, std::move(why)); }

const std::string* textOf(const EventPayload& p) { return std::get_if<std::string>(&p); }

}  // namespace

RoomDraws::RoomDraws(std::string room) {
    secret_ = dice::randomSeed();
    record_.room = std::move(room);
    record_.serviceCommitment = dice::commitment(secret_);
}

RealtimeEvent RoomDraws::fromService(int c, EventPayload payload) const {
    return RealtimeEvent{c, 0, std::move(payload)};
}

// Once off, seeds and roll requests are refused, MatchOver is accepted without effect and finish
// does nothing. A repeated call keeps quiet, so only the first reason is logged. Callers set
// record_.note themselves.
void RoomDraws::turnOff(const std::string& why) {
    if (phase_ == Phase::Off) return;
    log("Checked dice off in room " + record_.room + ": " + why);
    phase_ = Phase::Off;
}

Status RoomDraws::memberEvent(int actor, int c, const EventPayload& payload, const std::vector<Member>& members,
                              const std::string& botSchedule, Steps& out) {
    if (dice::isServiceOnly(c)) return refused("Only the service sends this event");
    switch (c) {
        case dice::code::SeedCommit: {
            const auto* hex = textOf(payload);
            // The last member to join may commit after the master saw him enter and closed the
            // room: his commitment still comes before his reveal (one connection keeps its
            // order), and nobody has learnt anything from the start but the service's hash.
            const bool late = phase_ == Phase::Revealing && seats_.count(actor) == 0;
            if (phase_ != Phase::Committing && !late) return refused("Seeds are committed before the match starts");
            // seedFromHex serves only as a format check here. The text is a hash, and it is stored
            // as sent.
            if (!hex || hex->size() != 64 || !dice::seedFromHex(*hex)) return refused("A commitment is 64 hex digits");
            auto it = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.actor == actor; });
            if (it == members.end()) return refused("Not a member");
            // The nick comes from the member list, not from the sender's payload. The empty seed
            // marks the seat as not yet revealed, which openIfAllRevealed and left rely on. While
            // committing, a second commitment replaces the first; once revealing has begun, a seat
            // that exists can no longer be changed.
            seats_[actor] = dice::SeatSeed{actor, it->nick, *hex, {}};
            return ok();
        }
        case dice::code::SeedReveal: {
            const auto* hex = textOf(payload);
            if (phase_ != Phase::Revealing) return refused("Seeds are revealed when the match starts");
            auto seat = seats_.find(actor);
            if (seat == seats_.end()) return refused("No commitment from this member");
            // A payload that is not text ends up as nullopt and is treated like a wrong seed.
            auto seed = hex ? dice::seedFromHex(*hex) : std::nullopt;
            if (!seed || dice::commitment(*seed) != seat->second.commitment) {
                // A member who cannot show the seed he committed to leaves the match unchecked,
                // as the others' verify view will say.
                turnOff(seat->second.nick + " revealed a seed that does not match his commitment");
                record_.note = "a player's seed did not match the hash he sent on joining";
                return ok();
            }
            seat->second.seed = *hex;
            openIfAllRevealed(members, botSchedule, out);
            return ok();
        }
        case dice::code::RollRequest: {
            if (phase_ != Phase::Open) return refused("Dice are not drawn by the service in this room now");
            // The number is raised before the draw, so each roll has its own index into the Roll
            // stream. With drawn_ at 6, actor 3 rolling a 5 is recorded as draw 7 and sent as
            // "7;3;5".
            const std::uint64_t k = ++drawn_;
            const int value = draws_->value(dice::Stream::Roll, k);
            record_.rolls.push_back(dice::DrawnRoll{k, actor, value});
            out.events.push_back(fromService(dice::code::Rolled, std::to_string(k) + ";" + std::to_string(actor) +
                                                                     ";" + std::to_string(value)));
            return ok();
        }
        case dice::code::MatchOver:
            if (phase_ != Phase::Open) return ok();
            done_.insert(actor);
            finishIfAllDone(members, out);
            return ok();
        default:
            return refused("Unknown dice event");
    }
}

void RoomDraws::closed(const std::vector<Member>& members, Steps& out) {
    if (phase_ != Phase::Committing) return;
    for (const auto& m : members) {
        // One device that cannot take part turns checking off for the whole room, since opening
        // the draws needs a seed from each member.
        if (!m.supportsDice) {
            turnOff(m.nick + "'s device does not know checked dice");
            record_.note = "a device in the room does not know checked dice";
            return;
        }
    }
    // Commitments of members who left before the start are not part of the match.
    std::erase_if(seats_, [&](const auto& kv) {
        return std::none_of(members.begin(), members.end(), [&](const Member& m) { return m.actor == kv.first; });
    });
    phase_ = Phase::Revealing;
    // Reveals are refused before this phase, so the service is bound to its secret by this hash
    // before it sees any member's seed.
    out.events.push_back(fromService(dice::code::RevealSeeds, record_.serviceCommitment));
}

void RoomDraws::openIfAllRevealed(const std::vector<Member>& members, const std::string& botSchedule, Steps& out) {
    if (phase_ != Phase::Revealing) return;
    for (const auto& m : members) {
        auto seat = seats_.find(m.actor);
        // A member with no commitment yet, or no revealed seed, holds up the opening. This runs
        // again after each valid reveal and each departure.
        if (seat == seats_.end() || seat->second.seed.empty()) return;
    }
    // Seats of members who left before revealing drop out; those who revealed stay.
    std::erase_if(seats_, [](const auto& kv) { return kv.second.seed.empty(); });
    if (seats_.empty()) return;
    record_.seats.clear();
    std::vector<dice::Seed> seeds;
    // One loop fills both lists, so the seats in the record stand in the same order as the seeds
    // given to the generator. The dereference relies on memberEvent having parsed each seed before
    // storing it.
    for (const auto& [actor, seat] : seats_) {
        record_.seats.push_back(seat);
        seeds.push_back(*dice::seedFromHex(seat.seed));
    }
    draws_.emplace(secret_, seeds);
    phase_ = Phase::Open;
    if (!botSchedule.empty()) {
        std::vector<int> botDice;
        // Bot dice have their own stream and do not advance drawn_, so players' roll numbers are
        // unaffected.
        for (int j = 0; j < dice::kBotDice; ++j) botDice.push_back(draws_->value(dice::Stream::Bot, j));
        if (auto schedule = withBotDice(botSchedule, botDice)) {
            record_.botDice = std::move(botDice);
            out.botSchedule = std::move(schedule);
        }
    }
    json::Json seats = json::Json::array();
    for (const auto& s : record_.seats)
        seats.push_back({{"actor", s.actor}, {"nick", s.nick}, {"commitment", s.commitment}, {"seed", s.seed}});
    out.events.push_back(fromService(dice::code::DrawsOpen, json::dump(seats)));
}

void RoomDraws::finishIfAllDone(const std::vector<Member>& members, Steps& out) {
    // Only members still present are waited for, which is why left calls this again when someone
    // goes.
    for (const auto& m : members)
        if (done_.count(m.actor) == 0) return;
    finish(out, true);
}

void RoomDraws::finish(Steps& out, bool announce) {
    if (phase_ != Phase::Open) return;
    phase_ = Phase::Over;
    // The secret stays hidden until the phase is Over: together with the seeds already published
    // in DrawsOpen, it would let a member work out coming rolls.
    record_.serviceSeed = dice::toHex(secret_.data(), secret_.size());
    record_.timeMs = nowMs_;
    if (announce) out.events.push_back(fromService(dice::code::ServiceSeed, record_.serviceSeed));
    out.finished = record_;
}

void RoomDraws::left(int actor, const std::vector<Member>& remaining, const std::string& botSchedule, Steps& out) {
    done_.erase(actor);
    switch (phase_) {
        case Phase::Committing:
            seats_.erase(actor);
            break;
        case Phase::Revealing:
            // A seat that has revealed stays in the match. One that has not is dropped, and as it
            // may have been the last one awaited, the opening is tried again.
            if (auto it = seats_.find(actor); it != seats_.end() && it->second.seed.empty()) seats_.erase(it);
            openIfAllRevealed(remaining, botSchedule, out);
            break;
        case Phase::Open:
            // The match is over for everyone once nobody is left to play it.
            if (remaining.empty()) finish(out, false);
            else finishIfAllDone(remaining, out);
            break;
        default:
            break;
    }
}

// Replaces the part before the first semicolon and keeps the rest: "3,1;x" with dice 6 and 2
// becomes "6,2;x". Without a semicolon there is no result, and the caller then leaves the bot dice
// out of the record.
std::optional<std::string> withBotDice(const std::string& schedule, const std::vector<int>& dice) {
    const auto semi = schedule.find(';');
    if (semi == std::string::npos) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < dice.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(dice[i]);
    }
    return out + schedule.substr(semi);
}

}  // namespace ludo::core
