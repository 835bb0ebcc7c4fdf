// Player records: per account a map key -> (value, last update, visibility). The owner reads
// and writes the whole record; everyone else reads its public entries only. Bounded key count,
// key and value length; an update that breaks a bound stores nothing.
#pragma once

#include <map>
#include <string>

#include "protocol/BackendTypes.h"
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

private:
    store::Store& store_;
    const Clock& clock_;
    const ServiceSettings& settings_;
};

}  // namespace ludo::core
