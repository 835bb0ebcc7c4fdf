// Player records with owner-only writes and public reads.
#include "server/core/PlayerDataService.h"

#include <algorithm>
#include <optional>

#include "server/core/StoreGuard.h"
#include "server/core/Validation.h"

namespace ludo::core {

// Reads and writes per-account key/value records in the store, each row carrying a value, an
// update time and a public flag. Players write through updateUserData, which refuses the two keys
// that keepDraws maintains, so those change here only from recorded dice draws. getUserData reads
// both kinds back and filters by who asks. Store work runs inside guardStore, while the checks on
// a player's input come before it, so a refused update never reaches the store.
PlayerDataService::PlayerDataService(store::Store& store, const Clock& clock,
                                     const ServiceSettings& settings)
    : store_(store), clock_(clock), settings_(settings) {}

// An empty targetId means the requester's own record. For someone else's, private rows are left
// out without an error, so the caller cannot tell a private key from one that does not exist.
Result<UserData> PlayerDataService::getUserData(const std::string& requesterId,
                                                const std::string& targetId) {
    return guardStore([&]() -> Result<UserData> {
        const std::string& id = targetId.empty() ? requesterId : targetId;
        bool own = id == requesterId;
        if (!own && !store_.accountById(id)) {
            return serviceError(ErrorCode::AccountNotFound, "Account not found");
        }
        UserData out;
        for (auto& [key, row] : store_.record(id)) {
            if (!own && !row.isPublic) continue;
            out[key] = UserDataRecord{row.value, row.updatedMs,
                                      row.isPublic ? UserDataVisibility::Public
                                                   : UserDataVisibility::Private};
        }
        return out;
    });
}

// All or nothing up to the store call: one bad key or value refuses the whole update before
// anything is written. The visibility applies to every key in the call, and an empty change set
// succeeds without touching the store.
Status PlayerDataService::updateUserData(const std::string& accountId,
                                         const std::map<std::string, std::string>& changes,
                                         UserDataVisibility visibility) {
    if (changes.empty()) return ok();
    if (changes.size() > settings_.maxChangesPerUpdate) {
        return serviceError(ErrorCode::LimitExceeded, "Too many keys in one update");
    }
    std::vector<store::RecordChange> rows;
    rows.reserve(changes.size());
    for (const auto& [key, value] : changes) {
        if (!isPlainText(key, settings_.maxRecordKeyLength)) {
            return serviceError(ErrorCode::InvalidRequest, "Invalid key: too long or not text");
        }
        if (key == RollStatsKey || key == DiceMatchesKey) {
            return serviceError(ErrorCode::InvalidRequest, key + " is kept by the service from the dice it drew");
        }
        // Values may hold line breaks (free text), but must be bounded valid UTF-8.
        if (!isUtf8(value, settings_.maxRecordValueLength)) {
            return serviceError(ErrorCode::InvalidRequest, "Value too long or not text for key " + key);
        }
        rows.push_back({key, value});
    }
    return guardStore([&]() -> Status {
        if (!store_.applyRecordChanges(accountId, rows, visibility == UserDataVisibility::Public,
                                       clock_.nowMs(), settings_.maxRecordKeys)) {
            return serviceError(ErrorCode::LimitExceeded, "Too many keys in the record");
        }
        return ok();
    });
}

namespace {
constexpr std::size_t kLastRolls = 1000;
constexpr std::size_t kKeptMatches = 5;
}  // namespace

// Adds one finished record to the history of each seat whose nick is an existing account id; other
// seats are skipped. Rolls are added to the stored totals with no check for a repeat, so a record
// must be passed only once.
Status PlayerDataService::keepDraws(const dice::DrawRecord& record) {
    return guardStore([&]() -> Status {
        // The same record ends every seat's list: written once, and each list as text around it.
        std::optional<std::string> kept;
        for (const auto& seat : record.seats) {
            if (!store_.accountById(seat.nick)) continue;
            if (!kept) kept = json::dump(dice::toJson(record));
            auto rows = store_.record(seat.nick);
            json::Json stats = json::Json::object();
            if (auto it = rows.find(RollStatsKey); it != rows.end())
                if (auto j = json::parseObject(it->second.value)) stats = *j;
            // Stored counts are taken over only from an array of exactly six; anything else starts
            // again from zero, and a non-integer entry counts as 0.
            std::array<long long, 6> faces{};
            if (stats.contains("faces") && stats["faces"].is_array() && stats["faces"].size() == 6)
                for (std::size_t i = 0; i < 6; ++i)
                    if (stats["faces"][i].is_number_integer()) faces[i] = stats["faces"][i].get<long long>();
            std::string last = stats.contains("last") && stats["last"].is_string() ? stats["last"].get<std::string>() : "";
            for (const auto& roll : record.rolls) {
                if (roll.actor != seat.actor || roll.value < 1 || roll.value > 6) continue;
                // A roll of 4 raises faces[3] and appends the character '4' to last.
                ++faces[static_cast<std::size_t>(roll.value - 1)];
                last.push_back(static_cast<char>('0' + roll.value));
            }
            // Drops the oldest digits from the front: at 1003 digits the first 3 go.
            if (last.size() > kLastRolls) last.erase(0, last.size() - kLastRolls);
            // The newest kKeptMatches, oldest first, as dumping the whole array would write them.
            std::string matches = "[";
            if (auto it = rows.find(DiceMatchesKey); it != rows.end()) {
                // Parsing without exceptions: unreadable text yields a value that is not an array,
                // so the list starts over with this record alone.
                auto earlier = json::Json::parse(it->second.value, nullptr, false);
                if (earlier.is_array()) {
                    // Leaves one place for the new record: of 5 earlier matches, indexes 1 to 4
                    // stay; of 2, both do.
                    const std::size_t keep = std::min(earlier.size(), kKeptMatches - 1);
                    for (std::size_t i = earlier.size() - keep; i < earlier.size(); ++i) {
                        matches += json::dump(earlier[i]);
                        matches += ',';
                    }
                }
            }
            matches += *kept;
            matches += ']';
            // Written as private, so getUserData shows these two rows to their owner only.
            std::vector<store::RecordChange> changes{
                {RollStatsKey, json::dump(json::Json{{"faces", faces}, {"last", last}})},
                {DiceMatchesKey, std::move(matches)}};
            // Kept past the key limit: the player's own keys must not push out what the
            // service keeps for him.
            store_.applyRecordChanges(seat.nick, changes, false, clock_.nowMs(), settings_.maxRecordKeys + 2);
        }
        return ok();
    });
}

}  // namespace ludo::core
