// Player records: per account a map key -> (value, last update, visibility). The owner reads
// and writes the whole record; everyone else reads its public entries only. Bounded key count,
// key and value length; an update that breaks a bound stores nothing.
#pragma once

#include <map>
#include <string>

#include "protocol/BackendTypes.h"
#include "protocol/DiceDraw.h"
#include "protocol/ServiceError.h"
#include "server/core/Clock.h"
#include "server/core/Settings.h"
#include "server/store/Store.h"

namespace ludo::core {

class PlayerDataService {
public:
    PlayerDataService(store::Store& store, const Clock& clock, const ServiceSettings& settings);

    // requesterId is the session's account; an empty targetId means the requester's own record.
    Result<UserData> getUserData(const std::string& requesterId, const std::string& targetId);
    Status updateUserData(const std::string& accountId,
                          const std::map<std::string, std::string>& changes,
                          UserDataVisibility visibility);

    // The keys the service keeps from a player's checked dice; the player reads them with his
    // record and cannot write them. RollStats: {"faces": [count of 1, ..., of 6] all time,
    // "last": the last 1000 values as digits, oldest first}. DiceMatches: the draw records of
    // his last few checked matches, oldest first.
    static constexpr const char* RollStatsKey = "RollStats";
    static constexpr const char* DiceMatchesKey = "DiceMatches";
    // Adds a finished match's draws to the record of every player seated in it.
    Status keepDraws(const dice::DrawRecord& record);

private:
    store::Store& store_;
    const Clock& clock_;
    const ServiceSettings& settings_;
};

}  // namespace ludo::core
