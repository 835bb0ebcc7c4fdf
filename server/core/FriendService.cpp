// Friends lists.
#include "server/core/FriendService.h"

#include "server/core/StoreGuard.h"
#include "server/core/Validation.h"

namespace ludo::core {

// Applies the friend rules on top of the store, which holds the lists; the class keeps only
// references, so the store and settings must outlive it. Each operation does its store work inside
// guardStore and turns a negative store answer into a service error.
FriendService::FriendService(store::Store& store, const ServiceSettings& settings)
    : store_(store), settings_(settings) {}

Status FriendService::addFriend(const std::string& accountId, const std::string& friendId) {
    if (!isPlainText(friendId, 64)) return serviceError(ErrorCode::InvalidFriend, "Unknown player");
    if (friendId == accountId) {
        return serviceError(ErrorCode::InvalidFriend, "You cannot add yourself as a friend");
    }
    return guardStore([&]() -> Status {
        if (!store_.accountById(friendId)) {
            return serviceError(ErrorCode::InvalidFriend, "Unknown player");
        }
        auto current = store_.friends(accountId);
        // Checked before the insert, so with a full list even an existing friend is answered with
        // LimitExceeded instead of FriendExists.
        if (current.size() >= settings_.maxFriends) {
            return serviceError(ErrorCode::LimitExceeded, "Friends list is full");
        }
        // False from the store is taken as a duplicate entry.
        if (!store_.addFriend(accountId, friendId)) {
            return serviceError(ErrorCode::FriendExists, "Already a friend");
        }
        return ok();
    });
}

Status FriendService::removeFriend(const std::string& accountId, const std::string& friendId) {
    return guardStore([&]() -> Status {
        if (!store_.removeFriend(accountId, friendId)) {
            return serviceError(ErrorCode::FriendNotFound, "Not a friend");
        }
        return ok();
    });
}

Result<std::vector<FriendInfo>> FriendService::friends(const std::string& accountId) {
    return guardStore([&]() -> Result<std::vector<FriendInfo>> {
        std::vector<FriendInfo> out;
        for (const auto& id : store_.friends(accountId)) {
            auto account = store_.accountById(id);
            // A friend whose account is no longer found stays listed with an empty name, so the
            // entry can still be removed by id.
            out.push_back(FriendInfo{id, account ? account->displayName : std::string()});
        }
        return out;
    });
}

}  // namespace ludo::core
