// Player records with owner-only writes and public reads.
#include "server/core/PlayerDataService.h"

#include "server/core/StoreGuard.h"
#include "server/core/Validation.h"

namespace ludo::core {

PlayerDataService::PlayerDataService(store::Store& store, const Clock& clock,
                                     const ServiceSettings& settings)
    : store_(store), clock_(clock), settings_(settings) {}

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

}  // namespace ludo::core
