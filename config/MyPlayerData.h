// One account's backend record held in memory: the key names, typed getters with their failure
// rules, and the one way to change it (UpdateUserData, which writes through to the backend).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Backend.h"

namespace ludo {

// Changes to a record, in the order they are to be applied and logged.
using UserDataChanges = std::vector<std::pair<std::string, std::string>>;

// Raised by a getter whose record is absent, whose key is missing or whose value is not a
// decimal integer. The operation that asked is abandoned; entry points (callbacks, buttons)
// catch it and log one line.
class PlayerDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MyPlayerData {
public:
    static constexpr std::string_view TitleFirstLoginKey = "TitleFirstLogin";
    static constexpr std::string_view TotalEarningsKey = "TotalEarnings";
    static constexpr std::string_view GamesPlayedKey = "GamesPlayed";
    static constexpr std::string_view TwoPlayerWinsKey = "TwoPlayerWins";
    static constexpr std::string_view FourPlayerWinsKey = "FourPlayerWins";
    static constexpr std::string_view PlayerName = "PlayerName";
    static constexpr std::string_view CoinsKey = "Coins";
    static constexpr std::string_view ChatsKey = "Chats";
    static constexpr std::string_view EmojiKey = "Emoji";
    static constexpr std::string_view AvatarIndexKey = "AvatarIndex";
    static constexpr std::string_view FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";

    // No record loaded yet.
    MyPlayerData() = default;
    // A record as the backend answered it. For the local player this also publishes the
    // avatar and the display name to the shared state.
    MyPlayerData(UserData data, bool isLocalPlayer);

    // The record exactly as last received; absent until one has been loaded.
    std::optional<UserData> data;

    bool hasData() const { return data.has_value(); }
    // Value of a key, or nothing when the record or the key is absent.
    std::optional<std::string> value(std::string_view key) const;

    int GetCoins() const;              // 0 when record or key is absent; throws on a non-decimal value
    // The balance for an entry point that reads it (a fee, a prize, a price, a counter): on an
    // unreadable value the operation is abandoned with the line "<operation> abandoned: <why>"
    // and nothing is returned.
    std::optional<int> coinsFor(std::string_view operation) const;
    int GetTotalEarnings() const;      // throws PlayerDataError
    int GetTwoPlayerWins() const;      // throws PlayerDataError
    int GetFourPlayerWins() const;     // throws PlayerDataError
    int GetPlayedGamesCount() const;   // -1 with no record; throws when the key is missing
    std::string GetAvatarIndex() const;  // throws PlayerDataError
    std::string GetChats() const;        // throws PlayerDataError
    std::string GetEmoji() const;        // throws with no record; "error" when the key is missing
    std::string GetPlayerName() const;   // throws with no record; "Error" when the key is missing
    // The stored moment, or now (also sent to the backend, not kept locally). Throws with no
    // record.
    std::string GetLastFortuneTime();

    // Updates entries the local copy already has (a new key is not added locally), then sends
    // all changes in one public update. Failures are only logged; nothing is rolled back.
    void UpdateUserData(const UserDataChanges& changes);

    // The data of a new account, in the order it is written.
    static UserDataChanges InitialUserData(bool fb);

    // Whether an owned-item list ("Chats", "Emoji") holds item index.
    static bool ownsItem(std::string_view ownedList, int index);
    // The element appended to an owned-item list for one purchase: ;'index'
    static std::string ownedItemElement(int index);
};

// The local clock as 100-nanosecond ticks since 00:00 of 1 January of year 1, in decimal.
std::string currentTicksText();

// The avatar picture table of this device (picture names), as the scene's static game variables
// hold it. Their owner fills it when it is created; loaders of records read it.
struct AvatarPictureTable {
    std::vector<std::string> avatars;
    // The current device's table.
    static AvatarPictureTable& current();
    // Entry index, or the first picture when index is not a valid entry; empty with no table.
    std::string pictureFor(std::string_view index) const;
};

// Reads a whole text as a decimal 32-bit integer (an optional leading '-', digits only).
std::optional<int> parseDecimalInt(std::string_view text);

}  // namespace ludo
