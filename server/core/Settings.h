// Tunable limits and lifetimes of the services. Defaults suit a deployment; tests lower the
// password-hash cost and shorten lifetimes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ludo::core {

struct ServiceSettings {
    // Empty accepts any title id; otherwise requests for another title are refused.
    std::string titleId;

    // Argon2id cost. Defaults are libsodium's INTERACTIVE limits (set in Settings.cpp).
    unsigned long long passwordOpsLimit;
    std::size_t passwordMemLimit;

    std::int64_t sessionLifetimeMs = 24LL * 3600 * 1000;
    std::int64_t realtimeTokenLifetimeMs = 24LL * 3600 * 1000;
    std::int64_t resetTokenLifetimeMs = 3600LL * 1000;

    // Accounts.
    std::size_t minPasswordLength = 6;
    std::size_t maxPasswordLength = 128;
    std::size_t maxEmailLength = 254;
    std::size_t maxCustomIdLength = 100;
    std::size_t maxDisplayNameLength = 64;
    std::size_t maxSocialTokenLength = 4096;

    // Player records.
    std::size_t maxRecordKeys = 200;
    std::size_t maxRecordKeyLength = 64;
    std::size_t maxRecordValueLength = 16 * 1024;
    std::size_t maxChangesPerUpdate = 100;

    // Friends and news.
    std::size_t maxFriends = 500;
    std::size_t maxNewsCount = 100;
    std::size_t maxNewsTitleLength = 200;
    std::size_t maxNewsBodyLength = 8 * 1024;

    // Rooms.
    int maxPlayersPerRoom = 16;
    std::size_t maxRoomNameLength = 64;
    std::size_t maxRoomProperties = 32;
    std::size_t maxPropertyKeyLength = 32;
    std::size_t maxPropertyTextLength = 4096;
    std::size_t maxEventTextLength = 4096;
    std::size_t maxListedRooms = 100;
    // What one room may show in the lobby: lobby-visible property names, and their names and
    // text values together in bytes.
    std::size_t maxLobbyProperties = 4;
    std::size_t maxLobbyPropertyBytes = 256;
    // Lobby lists go out at most once per this many milliseconds (0: at every change).
    std::int64_t lobbyListIntervalMs = 0;
    // Lookups by name per connection per minute; keeps anyone from walking the code space.
    int maxRoomLookupsPerMinute = 30;
    // Lookups and joins by a name that matches no room, per address and per account (of all
    // their connections together) per minute.
    double roomNameMissesPerMinute = 30;

    // Chat.
    std::size_t maxChatMessageLength = 2000;
    std::size_t maxFollowedUsers = 1000;
    std::size_t maxChannels = 16;
    std::size_t maxChannelNameLength = 64;

    ServiceSettings();
    // Lowest Argon2id cost libsodium allows: for tests only.
    static ServiceSettings forTests();
};

}  // namespace ludo::core
