// The player record: getter failures, write-through updates, owned items, initial data, and the
// records a seat gets (invented for bots, loaded for people).
#include "config/MyPlayerData.h"

#include <gtest/gtest.h>

#include "config/GameManager.h"
#include "config/PlayerObject.h"
#include "base/Log.h"
#include "platform/headless/HeadlessDevice.h"
#include "tests/support/RecordingBackend.h"

namespace ludo {
namespace {

using testing::entry;
using testing::RecordingBackend;

// Checks MyPlayerData from reading typed values out of a UserData map to sending changes to the
// backend, and then the records that PlayerObject::create gives a seat. The fixture runs on a
// HeadlessDevice whose IBackend service is a RecordingBackend; tests plant records or failures in
// it and read back the requests it received. Requests are recorded at once, while answers are
// handled during device.frame(), so checks made before that call see the state with the answer
// still pending.
struct PlayerRecord : ::testing::Test {
    headless::HeadlessDevice device;
    RecordingBackend* backend = nullptr;
    // Declared after device, so the scope closes before the device is destroyed.
    Device::Scope scope{device};

    PlayerRecord() {
        auto owned = std::make_unique<RecordingBackend>();
        // The pointer has to be taken before the move, because owned gives up the backend on the
        // next line.
        backend = owned.get();
        device.setService<IBackend>(std::move(owned));
    }
};

enum class Outcome { Value, Fails };
// One getter and its answer in two situations: a record that holds no data, and a record whose
// data lacks the key. The value strings count only where the outcome is Value; Fails means
// PlayerDataError.
struct GetterCase {
    const char* name;
    std::function<std::string(const MyPlayerData&)> get;
    Outcome absentRecord;
    std::string absentValue;
    Outcome missingKey;
    std::string missingValue;
};

TEST(MyPlayerData, GettersFollowTheirFailureRules) {
    headless::HeadlessDevice device;
    Device::Scope scope(device);
    // Both wrappers turn a getter's result into text, so that int and string getters fit one
    // table: a GetCoins result of 0 is compared as "0".
    auto str = [](auto f) { return [f](const MyPlayerData& d) { return std::string(f(d)); }; };
    auto num = [](auto f) { return [f](const MyPlayerData& d) { return std::to_string(f(d)); }; };
    // The two situations are independent. GetPlayedGamesCount answers -1 without data but throws
    // on a missing key, while GetEmoji throws without data and answers "error" on a missing key.
    std::vector<GetterCase> cases = {
        {"GetCoins", num([](auto& d) { return d.GetCoins(); }), Outcome::Value, "0", Outcome::Value, "0"},
        {"GetTotalEarnings", num([](auto& d) { return d.GetTotalEarnings(); }), Outcome::Fails, "", Outcome::Fails, ""},
        {"GetTwoPlayerWins", num([](auto& d) { return d.GetTwoPlayerWins(); }), Outcome::Fails, "", Outcome::Fails, ""},
        {"GetFourPlayerWins", num([](auto& d) { return d.GetFourPlayerWins(); }), Outcome::Fails, "", Outcome::Fails, ""},
        {"GetPlayedGamesCount", num([](auto& d) { return d.GetPlayedGamesCount(); }), Outcome::Value, "-1", Outcome::Fails, ""},
        {"GetAvatarIndex", str([](auto& d) { return d.GetAvatarIndex(); }), Outcome::Fails, "", Outcome::Fails, ""},
        {"GetChats", str([](auto& d) { return d.GetChats(); }), Outcome::Fails, "", Outcome::Fails, ""},
        {"GetEmoji", str([](auto& d) { return d.GetEmoji(); }), Outcome::Fails, "", Outcome::Value, "error"},
        {"GetPlayerName", str([](auto& d) { return d.GetPlayerName(); }), Outcome::Fails, "", Outcome::Value, "Error"},
    };
    MyPlayerData absent;
    MyPlayerData empty(UserData{}, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.absentRecord == Outcome::Fails) {
            EXPECT_THROW(c.get(absent), PlayerDataError);
        } else {
            EXPECT_EQ(c.get(absent), c.absentValue);
        }
        if (c.missingKey == Outcome::Fails) {
            EXPECT_THROW(c.get(empty), PlayerDataError);
        } else {
            EXPECT_EQ(c.get(empty), c.missingValue);
        }
    }
    // A missing coin entry reads as 0, but a damaged one must throw: "12a" may not pass as 12, nor
    // "1,000" as 1.
    MyPlayerData damaged(UserData{{"Coins", entry("12a")}, {"TotalEarnings", entry("1,000")}}, false);
    EXPECT_THROW(damaged.GetCoins(), PlayerDataError);
    EXPECT_THROW(damaged.GetTotalEarnings(), PlayerDataError);
    // A leading minus is accepted, so a getter's result can be negative.
    MyPlayerData good(UserData{{"Coins", entry("15000")}, {"GamesPlayed", entry("-3")}}, false);
    EXPECT_EQ(good.GetCoins(), 15000);
    EXPECT_EQ(good.GetPlayedGamesCount(), -3);
}

TEST_F(PlayerRecord, UpdateChangesKnownKeysLocallyAndSendsEverythingPublic) {
    MyPlayerData record(UserData{{"Coins", entry("100")}}, false);
    LogCapture cap;
    record.UpdateUserData({{"Coins", "50"}, {"PlayerName", "Ann"}});
    // No frame has run yet, so the local change does not wait for the backend's answer.
    EXPECT_EQ(record.GetCoins(), 50);
    // A key the copy lacked reaches the backend but not the copy, until the next load.
    EXPECT_EQ(record.GetPlayerName(), "Error");
    ASSERT_EQ(backend->updates.size(), 1u);
    EXPECT_EQ(backend->updates[0].changes, (std::map<std::string, std::string>{{"Coins", "50"}, {"PlayerName", "Ann"}}));
    EXPECT_EQ(backend->updates[0].visibility, UserDataVisibility::Public);
    // The log gets a line for the pair the copy lacked as well as for the one it knew.
    EXPECT_EQ(cap.count("SAVE: "), 2);

    backend->failUpdates = true;
    record.UpdateUserData({{"Coins", "10"}});
    // The refusal arrives during this frame, and handling it writes the log line checked below.
    device.frame();
    // No rollback: the local copy keeps the value the backend refused.
    EXPECT_EQ(record.GetCoins(), 10);
    EXPECT_TRUE(cap.contains("Data updated error too many keys"));
}

TEST_F(PlayerRecord, UpdateBeforeAnyLoadStillReachesTheBackend) {
    MyPlayerData record;
    record.UpdateUserData({{"Coins", "5000"}});
    ASSERT_EQ(backend->updates.size(), 1u);
    EXPECT_EQ(backend->updates[0].changes.at("Coins"), "5000");
    // Sending a change does not create a local record.
    EXPECT_FALSE(record.hasData());
}

TEST_F(PlayerRecord, LastFortuneTimeIsStoredAtTheBackendOnlyWhenAbsent) {
    MyPlayerData stored(UserData{{"FortuneWheelLastFreeTime", entry("638000000000000000")}}, false);
    EXPECT_EQ(stored.GetLastFortuneTime(), "638000000000000000");
    EXPECT_TRUE(backend->updates.empty());

    MyPlayerData fresh(UserData{}, false);
    std::string now = fresh.GetLastFortuneTime();
    // Ticks since year 1: far above the ticks of the Unix epoch.
    EXPECT_GT(std::stoll(now), 621355968000000000LL);
    ASSERT_EQ(backend->updates.size(), 1u);
    EXPECT_EQ(backend->updates[0].changes.at("FortuneWheelLastFreeTime"), now);
    // The new time was returned and sent, but the local copy still lacks the key, as with other
    // keys it did not hold before an update.
    EXPECT_FALSE(fresh.value("FortuneWheelLastFreeTime"));
}

TEST(MyPlayerData, OwnedItemListsMatchWholeIndexes) {
    // Buying the same item twice just repeats its element, and the item still counts as owned.
    std::string chats = MyPlayerData::ownedItemElement(3) + MyPlayerData::ownedItemElement(3);
    EXPECT_EQ(chats, ";'3';'3'");
    EXPECT_TRUE(MyPlayerData::ownsItem(chats, 3));
    EXPECT_FALSE(MyPlayerData::ownsItem(chats, 33));
    // The quotes mark where an index begins and ends: ";'13'" contains 3' but not '3', so item 3
    // is not found in it.
    EXPECT_FALSE(MyPlayerData::ownsItem(";'13'", 3));
    EXPECT_FALSE(MyPlayerData::ownsItem("", 0));
}

TEST(MyPlayerData, InitialDataIsTheNewAccountRecordInOrder) {
    auto guest = MyPlayerData::InitialUserData(false);
    std::vector<std::string> keys;
    for (auto& [k, v] : guest) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"TotalEarnings", "Chats", "Emoji", "Coins", "AvatarIndex", "GamesPlayed",
                                              "TwoPlayerWins", "FourPlayerWins", "TitleFirstLogin",
                                              "FortuneWheelLastFreeTime"}));
    // Positions 3 and 4 are Coins and AvatarIndex in the order checked above.
    EXPECT_EQ(guest[3].second, "5000");
    EXPECT_EQ(guest[4].second, "0");
    auto fb = MyPlayerData::InitialUserData(true);
    EXPECT_EQ(fb[3].second, "20000");
    EXPECT_EQ(fb[4].second, "fb");
}

TEST_F(PlayerRecord, LocalRecordPublishesNameAndAvatar) {
    AvatarPictureTable::current().avatars = {"avatar_0", "avatar_1", "avatar_2"};
    GameManager& gm = GameManager::Instance();
    gm.facebookAvatar = "fb_picture";
    // With three pictures in the table, "2" picks the last one and "fb" takes gm.facebookAvatar.
    // "7" is out of range and "x" is no number, so both fall back to the first picture.
    struct Case {
        const char* avatarIndex;
        const char* expected;
    } cases[] = {{"2", "avatar_2"}, {"fb", "fb_picture"}, {"7", "avatar_0"}, {"x", "avatar_0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.avatarIndex);
        gm.myPlayerData = MyPlayerData(UserData{{"AvatarIndex", entry(c.avatarIndex)}, {"PlayerName", entry("Zoe")}}, true);
        EXPECT_EQ(gm.avatarMy, c.expected);
        EXPECT_EQ(gm.nameMy, "Zoe");
    }
    gm.nameMy = "kept";
    // The second argument makes the difference: a record built with false leaves the shared name
    // alone.
    MyPlayerData other(UserData{{"PlayerName", entry("Someone")}}, false);
    EXPECT_EQ(gm.nameMy, "kept");
}

TEST_F(PlayerRecord, BotSeatsGetAnInventedRecordAtOnce) {
    // The second id shows that the marker counts anywhere in the id, not only at its start.
    for (const char* id : {"_BOT0", "x_BOT7y"}) {
        auto bot = PlayerObject::create("Guest123456", id, "avatar_1");
        ASSERT_TRUE(bot->isBot) << id;
        ASSERT_TRUE(bot->data);
        EXPECT_EQ(bot->data->data->size(), 5u);
    }
    // A bot's record is made on the spot, without asking the backend.
    EXPECT_TRUE(backend->userDataReads.empty());
    // The figures vary from bot to bot, so many are built and each is held to its ranges. Coins
    // are multiples of 100 below 1000000, which makes 999900 the largest possible amount.
    for (int i = 0; i < 300; ++i) {
        auto bot = PlayerObject::create("b", "_BOT1", "");
        int coins = bot->data->GetCoins();
        EXPECT_EQ(coins % 100, 0);
        EXPECT_GE(coins, 100);
        EXPECT_LT(coins, 1000000);
        int earnings = bot->data->GetTotalEarnings();
        EXPECT_TRUE(earnings % 100 == 0 && earnings >= 1000000 && earnings <= 4999900);
        int played = bot->data->GetPlayedGamesCount();
        EXPECT_TRUE(played >= 500 && played <= 999);
        // Both win counts stop at 249, so together they reach at most 498 and stay below the 500
        // games that every bot has played.
        int wins2 = bot->data->GetTwoPlayerWins(), wins4 = bot->data->GetFourPlayerWins();
        EXPECT_TRUE(wins2 >= 1 && wins2 <= 249 && wins4 >= 1 && wins4 <= 249);
    }
}

TEST_F(PlayerRecord, PersonSeatRecordArrivesLaterOrNever) {
    backend->records["acc-1"] = UserData{{"PlayerName", entry("Ann")}};
    auto ann = PlayerObject::create("Ann", "acc-1", "avatar_0");
    auto ghost = PlayerObject::create("Ghost", "acc-2", "avatar_0");
    auto dropped = PlayerObject::create("Gone", "acc-1", "avatar_0");
    EXPECT_FALSE(ann->isBot);
    EXPECT_FALSE(ann->data);
    dropped.reset();  // a seat dropped before the answer: the answer finds nothing to fill
    device.frame();
    ASSERT_TRUE(ann->data);
    EXPECT_EQ(ann->data->GetPlayerName(), "Ann");
    // The backend holds no record for acc-2, so this seat stays without data even after the frame.
    EXPECT_FALSE(ghost->data);
    // Each seat sends its own request, even for an id already asked for, and dropping a seat does
    // not withdraw it.
    EXPECT_EQ(backend->userDataReads, (std::vector<std::string>{"acc-1", "acc-2", "acc-1"}));
}

}  // namespace
}  // namespace ludo
