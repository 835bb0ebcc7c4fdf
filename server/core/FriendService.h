// Friends lists: one direction per entry (adding someone does not add oneself to his list).
#pragma once

#include <string>
#include <vector>

#include "protocol/BackendTypes.h"
#include "protocol/ServiceError.h"
#include "server/core/Settings.h"
#include "server/store/Store.h"

namespace ludo::core {

class FriendService {
public:
    FriendService(store::Store& store, const ServiceSettings& settings);

    // Unknown account, oneself or an existing friend is an error.
    Status addFriend(const std::string& accountId, const std::string& friendId);
    Status removeFriend(const std::string& accountId, const std::string& friendId);
    // In the order added, each with the friend's title display name.
    Result<std::vector<FriendInfo>> friends(const std::string& accountId);

private:
    store::Store& store_;
    const ServiceSettings& settings_;
};

}  // namespace ludo::core
