// The in-memory player record: getters, write-through updates and the initial data.
#include "config/MyPlayerData.h"

#include <charconv>
#include <chrono>

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "base/Log.h"
#include "platform/engine/Device.h"

namespace ludo {

namespace {

// Keeps a player record as text values by key and converts them on request. Depending on the
// getter, a missing record or key either raises PlayerDataError through fail or yields a fallback
// value. UpdateUserData overwrites the keys the record already holds, then sends the whole set of
// changes to the backend. Building the local player's record also publishes the name and picture
// to GameManager.
[[noreturn]] void fail(std::string_view what, std::string_view key) {
    throw PlayerDataError(std::string(what) + " \"" + std::string(key) + "\"");
}

const std::string& requireValue(const std::optional<UserData>& data, std::string_view key) {
    if (!data) fail("no player record loaded for", key);
    auto it = data->find(std::string(key));
    if (it == data->end()) fail("player record has no", key);
    return it->second.value;
}

int requireInt(const std::optional<UserData>& data, std::string_view key) {
    auto parsed = parseDecimalInt(requireValue(data, key));
    if (!parsed) fail("player record holds no decimal integer under", key);
    return *parsed;
}

// Publishes the local player's picture and name to the shared state.
void publishLocalRecord(const MyPlayerData& record) {
    GameManager& gm = GameManager::Instance();
    // Read through value() rather than GetAvatarIndex(), so a missing key becomes an empty index
    // for pictureFor to handle instead of an exception.
    std::string avatarIndex = record.value(MyPlayerData::AvatarIndexKey).value_or("");
    if (avatarIndex == "fb") {
        // Copied at this moment, so facebookAvatar has to be set before the record is constructed.
        gm.avatarMy = gm.facebookAvatar;
    } else {
        gm.avatarMy = AvatarPictureTable::current().pictureFor(avatarIndex);
    }
    gm.nameMy = record.GetPlayerName();
}

}  // namespace

AvatarPictureTable& AvatarPictureTable::current() {
    return Device::current().single<AvatarPictureTable>();
}

std::string AvatarPictureTable::pictureFor(std::string_view index) const {
    // Without this check, the fallback below would call front() on an empty list.
    if (avatars.empty()) return {};
    auto i = parseDecimalInt(index);
    if (!i || *i < 0 || *i >= static_cast<int>(avatars.size())) {
        // A record written by a newer or damaged client: show a picture rather than none.
        log("Unknown avatar index " + std::string(index) + ", using the first avatar");
        return avatars.front();
    }
    return avatars[static_cast<std::size_t>(*i)];
}

// Accepts an optional minus and digits only: "-5" gives -5, while "+5", " 5" and an empty text
// give nullopt.
std::optional<int> parseDecimalInt(std::string_view text) {
    if (text.empty() || text.front() == '+') return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12a" parses as 12 with end short
    // of the text; comparing end rejects it. A number too large for int is caught by ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string currentTicksText() {
    // Ticks of 100 ns since 0001-01-01 00:00; the Unix epoch lies 62135596800 s after it.
    constexpr std::int64_t epochOffsetTicks = 621355968000000000LL;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // One second is 1,000,000,000 ns, so dividing by 100 gives 10,000,000 ticks, the scale of the
    // offset.
    auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    return std::to_string(epochOffsetTicks + ticks);
}

// The record must be in data before it is published, because GetPlayerName throws when none is
// loaded.
MyPlayerData::MyPlayerData(UserData loaded, bool isLocalPlayer) : data(std::move(loaded)) {
    if (isLocalPlayer) publishLocalRecord(*this);
    log("MY DATA LOADED");
}

std::optional<std::string> MyPlayerData::value(std::string_view key) const {
    if (!data) return std::nullopt;
    auto it = data->find(std::string(key));
    if (it == data->end()) return std::nullopt;
    return it->second.value;
}

// A missing record or key counts as 0 coins, but a value that is present and malformed throws, so
// damage is not mistaken for an empty purse.
int MyPlayerData::GetCoins() const {
    auto v = value(CoinsKey);
    if (!v) return 0;
    auto parsed = parseDecimalInt(*v);
    if (!parsed) fail("player record holds no decimal integer under", CoinsKey);
    return *parsed;
}

// Turns that exception into a log line and nullopt, which a caller can tell apart from a real
// balance of 0.
std::optional<int> MyPlayerData::coinsFor(std::string_view operation) const {
    try {
        return GetCoins();
    } catch (const PlayerDataError& e) {
        log(std::string(operation) + " abandoned: " + e.what());
        return std::nullopt;
    }
}

int MyPlayerData::GetTotalEarnings() const { return requireInt(data, TotalEarningsKey); }
int MyPlayerData::GetTwoPlayerWins() const { return requireInt(data, TwoPlayerWinsKey); }
int MyPlayerData::GetFourPlayerWins() const { return requireInt(data, FourPlayerWinsKey); }

int MyPlayerData::GetPlayedGamesCount() const {
    // -1 means no record is loaded; a loaded record without the key still throws.
    if (!data) return -1;
    return requireInt(data, GamesPlayedKey);
}

std::string MyPlayerData::GetAvatarIndex() const { return requireValue(data, AvatarIndexKey); }
std::string MyPlayerData::GetChats() const { return requireValue(data, ChatsKey); }

std::string MyPlayerData::GetEmoji() const {
    if (!data) fail("no player record loaded for", EmojiKey);
    return value(EmojiKey).value_or("error");
}

std::string MyPlayerData::GetPlayerName() const {
    if (!data) fail("no player record loaded for", PlayerName);
    return value(PlayerName).value_or("Error");
}

std::string MyPlayerData::GetLastFortuneTime() {
    if (!data) fail("no player record loaded for", FortuneWheelLastFreeKey);
    if (auto v = value(FortuneWheelLastFreeKey)) return *v;
    std::string now = currentTicksText();
    UpdateUserData({{std::string(FortuneWheelLastFreeKey), now}});
    return now;
}

void MyPlayerData::UpdateUserData(const UserDataChanges& changes) {
    std::map<std::string, std::string> request;
    for (const auto& [key, newValue] : changes) {
        if (data) {
            log("SAVE: " + key);
            auto it = data->find(key);
            if (it != data->end()) it->second.value = newValue;
        }
        // A later change of the same key wins, as it would applied one by one.
        request[key] = newValue;
    }
    IBackend* backend = Device::current().service<IBackend>();
    if (!backend) {
        log("Data updated error no backend service on this device");
        return;
    }
    // The callbacks capture nothing, so an answer may arrive after this record is gone. They only
    // log: a failed save leaves the local values as changed above.
    backend->updateUserData(
        request, UserDataVisibility::Public, [] { log("Data updated successfull "); },
        [](const ServiceError& error) { log("Data updated error " + error.message); });
}

// GetAvatarIndex, GetChats and the earnings, wins and games getters throw on a missing key, so a
// new record needs these entries. The player name is not among them; GetPlayerName answers "Error"
// until one is present.
UserDataChanges MyPlayerData::InitialUserData(bool fb) {
    return {
        {std::string(TotalEarningsKey), "0"},
        {std::string(ChatsKey), ""},
        {std::string(EmojiKey), ""},
        {std::string(CoinsKey), std::to_string(fb ? StaticStrings::initCoinsCountFacebook
                                                  : StaticStrings::initCoinsCountGuest)},
        {std::string(AvatarIndexKey), fb ? "fb" : "0"},
        {std::string(GamesPlayedKey), "0"},
        {std::string(TwoPlayerWinsKey), "0"},
        {std::string(FourPlayerWinsKey), "0"},
        {std::string(TitleFirstLoginKey), "1"},
        {std::string(FortuneWheelLastFreeKey), currentTicksText()},
    };
}

bool MyPlayerData::ownsItem(std::string_view ownedList, int index) {
    // The quotes mark where a number ends: searching for '1' finds nothing in ;'12', while a bare
    // 1 would match.
    return ownedList.find("'" + std::to_string(index) + "'") != std::string_view::npos;
}

std::string MyPlayerData::ownedItemElement(int index) {
    // The leading semicolon lets elements be appended to any list, even an empty one: adding 3 and
    // then 12 gives ;'3';'12', which ownsItem can search.
    return ";'" + std::to_string(index) + "'";
}

}  // namespace ludo
