// The device's side of checked dice.
#include "platform/CheckedDiceClient.h"

#include "base/Log.h"

namespace ludo {
namespace {

// Accepts plain digits only: an empty text, a sign, a space or any other character gives nothing.
// The limit of 18 digits keeps the sum within a 64-bit long long, so the loop needs no overflow
// check.
std::optional<int> decimal(const std::string& s) {
    if (s.empty() || s.size() > 18) return std::nullopt;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return static_cast<int>(v);
}

// Reads the comma-separated numbers before the first ';' of the room's "bt" property: "3,5;x"
// gives {3, 5}. A missing room, a missing property or one that is not a string gives an empty
// list.
std::vector<int> botDiceOf(const RealtimeRoom* room) {
    std::vector<int> out;
    if (!room) return out;
    auto it = room->customProperties.find("bt");
    if (it == room->customProperties.end()) return out;
    const auto* text = std::get_if<std::string>(&it->second);
    if (!text) return out;
    std::string part = text->substr(0, text->find(';'));
    std::size_t start = 0;
    // The "<=" lets the empty piece after a trailing comma be looked at too, so "3," is refused
    // like any other bad entry. One bad entry discards the whole list, not just itself.
    while (start <= part.size()) {
        auto comma = part.find(',', start);
        auto v = decimal(part.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!v) return {};
        out.push_back(*v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace

void CheckedDiceClient::joined(const RealtimeRoom& room, int localActor, std::int64_t nowMs) {
    // Clears the draws, callbacks and flags of the previous room before this one's state is set.
    left();
    inRoom_ = true;
    localActor_ = localActor;
    record_ = dice::DrawRecord{};
    // The record starts as unchecked and changes only when DrawsOpen is accepted, so a match whose
    // draws never open keeps this explanation.
    record_.kind = "unchecked";
    record_.note = "the service did not draw this match's dice: a device in the room does not know checked dice";
    record_.room = room.name;
    record_.timeMs = nowMs;
    auto it = room.customProperties.find(dice::CommitmentProperty);
    const auto* published = it == room.customProperties.end() ? nullptr : std::get_if<std::string>(&it->second);
    if (!published) {
        record_.note = "the service of this room does not draw checked dice";
        return;
    }
    record_.serviceCommitment = *published;
    // Only the hash of the seed is sent here; the seed itself stays on the device until
    // RevealSeeds asks for it.
    seed_ = dice::randomSeed();
    raise_(dice::code::SeedCommit, dice::commitment(seed_));
}

// Callbacks still waiting for a value are dropped without being run. The record and the seed are
// left as they are.
void CheckedDiceClient::left() {
    inRoom_ = false;
    active_ = false;
    over_ = false;
    drawn_.clear();
    waiting_.clear();
}

void CheckedDiceClient::requestRoll(std::function<void(int value)> onDrawn) {
    // Without open draws the callback is dropped and never runs, so the caller should look at
    // active() first.
    if (!active_) {
        log("Checked dice: no draw to ask for in this room");
        return;
    }
    waiting_.push_back(std::move(onDrawn));
    raise_(dice::code::RollRequest, {});
}

// With 4 and then 2 drawn for an actor, the first call returns 4, the second 2 and the third
// nothing.
std::optional<int> CheckedDiceClient::takeDrawn(int actor) {
    auto it = drawn_.find(actor);
    if (it == drawn_.end() || it->second.empty()) return std::nullopt;
    int v = it->second.front();
    it->second.pop_front();
    return v;
}

void CheckedDiceClient::matchOver() {
    // over_ limits the announcement to one per room; left() resets it.
    if (!active_ || over_) return;
    over_ = true;
    raise_(dice::code::MatchOver, {});
}

void CheckedDiceClient::serviceEvent(const RealtimeEvent& event, const RealtimeRoom* room) {
    const auto* text = std::get_if<std::string>(&event.payload);
    if (!inRoom_) {
        // Having left before the match ended, the device gets the service's seed outside the
        // room; it is this record's when it hashes to the commitment published for it.
        if (event.code != dice::code::ServiceSeed || !text || record_.kind != "checked" ||
            !record_.serviceSeed.empty())
            return;
        const auto seed = dice::seedFromHex(*text);
        if (!seed || dice::commitment(*seed) != record_.serviceCommitment) return;
    }
    switch (event.code) {
        case dice::code::RevealSeeds:
            raise_(dice::code::SeedReveal, dice::toHex(seed_.data(), seed_.size()));
            break;
        case dice::code::DrawsOpen: {
            // Parsing without exceptions turns malformed text into a value that is not an array,
            // so probe stays empty and the seat check below refuses it.
            auto seats = text ? json::Json::parse(*text, nullptr, false) : json::Json();
            dice::DrawRecord probe;
            if (seats.is_array()) {
                auto parsed = dice::recordFromJson(json::Json{{"seats", seats}});
                if (parsed) probe = *parsed;
            }
            const auto* mine = probe.seat(localActor_);
            if (!mine || mine->seed != dice::toHex(seed_.data(), seed_.size())) {
                log("Checked dice: the service's list of seeds lacks this device's; rolling as before");
                return;
            }
            record_.kind = "checked";
            record_.note.clear();
            record_.seats = probe.seats;
            record_.botDice = botDiceOf(room);
            active_ = true;
            log("Checked dice: the service draws this match's dice");
            break;
        }
        case dice::code::Rolled: {
            if (!text) return;
            // "12;3;5" reads as draw 12, actor 3, value 5. A text with a single ';' has a == b and
            // is ignored.
            auto a = text->find(';'), b = text->rfind(';');
            if (a == std::string::npos || a == b) return;
            auto k = decimal(text->substr(0, a));
            auto actor = decimal(text->substr(a + 1, b - a - 1));
            auto value = decimal(text->substr(b + 1));
            if (!k || !actor || !value || *value < 1 || *value > 6) {
                log("Checked dice: unreadable draw ignored");
                return;
            }
            record_.rolls.push_back(dice::DrawnRoll{static_cast<std::uint64_t>(*k), *actor, *value});
            // The asker's own value is his to announce; the others check his roll against it.
            if (*actor != localActor_) {
                drawn_[*actor].push_back(*value);
            } else if (!waiting_.empty()) {
                // The callback leaves the queue before it runs, so it may call requestRoll() or
                // cause left() without disturbing the entry being served. An empty callback still
                // uses up its value, which keeps later answers matched to their requests.
                auto next = std::move(waiting_.front());
                waiting_.pop_front();
                if (next) next(*value);
            }
            break;
        }
        case dice::code::ServiceSeed: {
            if (!text) return;
            record_.serviceSeed = *text;
            // The verdict here is only told to the log (the verify view checks the record when
            // it is opened): every die of the match is recomputed only when a log listens.
            if (logHeard()) {
                auto verdict = dice::verify(record_);
                if (verdict.ok) log("Checked dice: all " + std::to_string(verdict.rollsChecked) + " rolls check out");
                else log("Checked dice: the match does not check out: " + verdict.reason);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace ludo
