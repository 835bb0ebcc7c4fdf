// A player record as the backend hands it over; opponents' records are written by other
// clients, so any value may be anything. The owned-item lists ("Chats", "Emoji") decide which
// chat and emoji packs are usable; the number getters either read a decimal integer or raise
// the one error their callers catch, and the avatar index always shows a picture of the table.
//
// Input: line 1 the item index asked about, line 2 an owned-item list, every further line one
// record entry "key=value" (a line without '=' is a key with an empty value).
#include <algorithm>
#include <string>

#include "config/MyPlayerData.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ludo;

namespace {

template <class Fn>
void getter(Fn&& fn) {
    try {
        (void)fn();
    } catch (const PlayerDataError&) {
        // The documented refusal; any other exception escapes and is reported.
    }
}

void ownedList(std::string_view indexText, std::string_view list) {
    const int index = parseDecimalInt(indexText).value_or(static_cast<int>(indexText.size()));
    (void)MyPlayerData::ownsItem(list, index);
    // A purchase appends the element; the item is owned from then on, whatever came before.
    const std::string bought = std::string(list) + MyPlayerData::ownedItemElement(index);
    LUDO_FUZZ_CHECK(MyPlayerData::ownsItem(bought, index));
    LUDO_FUZZ_CHECK(!MyPlayerData::ownsItem("", index));
}

void record(fuzz::Input& in) {
    UserData data;
    while (!in.empty()) {
        auto entry = in.line();
        auto eq = entry.find('=');
        auto key = entry.substr(0, eq);
        auto value = eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1);
        data[std::string(key)].value = std::string(value);
    }
    MyPlayerData player(std::move(data), false);
    getter([&] { return player.GetCoins(); });
    getter([&] { return player.GetTotalEarnings(); });
    getter([&] { return player.GetTwoPlayerWins(); });
    getter([&] { return player.GetFourPlayerWins(); });
    getter([&] { return player.GetPlayedGamesCount(); });
    getter([&] { return player.GetChats(); });
    getter([&] { return player.GetEmoji(); });
    getter([&] { return player.GetPlayerName(); });
    AvatarPictureTable table{{"avatar0", "avatar1", "avatar2"}};
    getter([&] {
        auto picture = table.pictureFor(player.GetAvatarIndex());
        LUDO_FUZZ_CHECK(std::find(table.avatars.begin(), table.avatars.end(), picture) != table.avatars.end());
        return picture;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    auto indexText = in.line();
    auto list = in.line();
    ownedList(indexText, list);
    record(in);
    return 0;
}
