// The value types of the backend service that clients and services share: record entries,
// login results, friends and title news.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace ludo {

// Who may read a record entry besides its owner.
enum class UserDataVisibility { Private, Public };

struct UserDataRecord {
    std::string value;
    std::int64_t lastUpdatedMs = 0;  // service time of the last write, milliseconds since epoch
    UserDataVisibility visibility = UserDataVisibility::Private;
};

// key -> entry. For another account only its public entries are present.
using UserData = std::map<std::string, UserDataRecord>;

struct LoginResult {
    std::string accountId;
    bool newlyCreated = false;
};

struct FriendInfo {
    std::string accountId;
    std::string titleDisplayName;
};

struct TitleNewsItem {
    std::string newsId;
    std::string title;
    std::string body;
    std::int64_t timestampMs = 0;
};

}  // namespace ludo
