// Player records, friends, news and realtime tokens.
#include <gtest/gtest.h>

#include "tests/server/ServicesFixture.h"

namespace ludo::core {
namespace {

using testing::ServicesFixture;

// Checks who may read or change what in the player records, the friend lists, the news and the
// realtime tokens. Each test has its own fixture with guest accounts where it needs them, and
// moves the fixture's clock by hand when the order or age of entries matters. Calls take the
// acting account's id first where there is one, and refusals come back as errors in the result. A
// refused call is expected to leave the stored state as it was.
TEST(PlayerDataService, OthersReadOnlyPublicEntries) {
    ServicesFixture f;
    auto ann = f.guest("ann");
    auto bob = f.guest("bob");
    auto& records = f.services.records();
    ASSERT_TRUE(records.updateUserData(ann, {{"PlayerName", "Ann"}, {"Coins", "100"}}, UserDataVisibility::Public).ok());
    // Gives the next update a later time, so that the comparison of the timestamps below can be
    // strict.
    f.clock->advanceMs(5);
    ASSERT_TRUE(records.updateUserData(ann, {{"Secret", "x"}}, UserDataVisibility::Private).ok());

    // An empty second argument means the caller's own record. It holds 3 entries because the
    // second update added to the first two and did not replace them.
    auto own = records.getUserData(ann, "").value();
    EXPECT_EQ(own.size(), 3u);
    EXPECT_EQ(own["Secret"].visibility, UserDataVisibility::Private);
    EXPECT_GT(own["Secret"].lastUpdatedMs, own["Coins"].lastUpdatedMs);

    auto seen = records.getUserData(bob, ann).value();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.count("Secret"), 0u);
    EXPECT_EQ(seen["PlayerName"].value, "Ann");

    // Turning an entry private hides it from others again.
    ASSERT_TRUE(records.updateUserData(ann, {{"Coins", "90"}}, UserDataVisibility::Private).ok());
    // Visibility belongs to the entry and follows its latest update, so a new value written as
    // private also withdraws the old public one.
    EXPECT_EQ(records.getUserData(bob, ann).value().count("Coins"), 0u);
    EXPECT_EQ(records.getUserData(bob, "NOSUCHACCOUNT").error().code, ErrorCode::AccountNotFound);
}

TEST(PlayerDataService, BoundsRefuseTheWholeUpdate) {
    auto settings = ServiceSettings::forTests();
    settings.maxRecordKeys = 3;
    settings.maxRecordKeyLength = 8;
    settings.maxRecordValueLength = 10;
    ServicesFixture f(settings);
    auto ann = f.guest("ann");
    auto& records = f.services.records();
    ASSERT_TRUE(records.updateUserData(ann, {{"a", "1"}, {"b", "2"}}, UserDataVisibility::Public).ok());

    // Two keys are stored already, so c and d would make 4 against a bound of 3. The long key has
    // 9 characters against 8, the long value 11 against 10.
    const std::map<std::string, std::string> refused[] = {
        {{"c", "3"}, {"d", "4"}},               // would hold 4 keys
        {{"c", "3"}, {"longerkey", "4"}},       // key too long
        {{"c", std::string(11, 'v')}},          // value too long
        {{"", "x"}},                            // empty key
        {{"c", "\xff\xfe"}},                     // not text
    };
    for (const auto& changes : refused) {
        EXPECT_FALSE(records.updateUserData(ann, changes, UserDataVisibility::Public).ok());
        auto stored = records.getUserData(ann, "").value();
        EXPECT_EQ(stored.size(), 2u);
        // In the first two rows c would be acceptable by itself. Finding it absent shows that an
        // update is stored whole or not at all.
        EXPECT_EQ(stored.count("c"), 0u);
    }
    // Overwriting existing keys does not count against the bound.
    EXPECT_TRUE(records.updateUserData(ann, {{"a", "9"}, {"b", "9"}, {"c", "9"}}, UserDataVisibility::Public).ok());
}

TEST(FriendService, AddListRemoveAndErrors) {
    ServicesFixture f;
    auto ann = f.guest("ann");
    auto bob = f.guest("bob");
    auto cid = f.guest("cid");
    // Gives bob a known display name, so the list below can be checked for carrying it beside the
    // id.
    f.services.accounts().updateDisplayName(bob, bob);
    auto& friends = f.services.friends();

    ASSERT_TRUE(friends.addFriend(ann, bob).ok());
    ASSERT_TRUE(friends.addFriend(ann, cid).ok());
    EXPECT_EQ(friends.addFriend(ann, bob).error().code, ErrorCode::FriendExists);
    EXPECT_EQ(friends.addFriend(ann, ann).error().code, ErrorCode::InvalidFriend);
    EXPECT_EQ(friends.addFriend(ann, "UNKNOWN").error().code, ErrorCode::InvalidFriend);

    auto list = friends.friends(ann).value();
    ASSERT_EQ(list.size(), 2u);
    // The list is expected in the order in which the friends were added.
    EXPECT_EQ(list[0].accountId, bob);
    EXPECT_EQ(list[0].titleDisplayName, bob);
    EXPECT_EQ(list[1].accountId, cid);
    EXPECT_TRUE(friends.friends(bob).value().empty());  // one direction only

    ASSERT_TRUE(friends.removeFriend(ann, bob).ok());
    EXPECT_EQ(friends.removeFriend(ann, bob).error().code, ErrorCode::FriendNotFound);
    EXPECT_EQ(friends.friends(ann).value().size(), 1u);
}

TEST(NewsService, NewestFirstWithinTheCount) {
    ServicesFixture f;
    auto& news = f.services.news();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(news.addNews("Title " + std::to_string(i), "body;https://img/" + std::to_string(i)).ok());
        // Puts a second between the items, so newest first is decided by distinct times.
        f.clock->advanceMs(1000);
    }
    auto three = news.news(3).value();
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].title, "Title 4");
    EXPECT_EQ(three[2].title, "Title 2");
    EXPECT_GT(three[0].timestampMs, three[1].timestampMs);
    // Asking for more than there is returns all five items, but a count of 0 or 1000 is refused
    // and not trimmed to fit.
    EXPECT_EQ(news.news(10).value().size(), 5u);
    EXPECT_FALSE(news.news(0).ok());
    EXPECT_FALSE(news.news(1000).ok());
    EXPECT_FALSE(news.addNews("", "body").ok());
}

TEST(TokenService, BoundToAccountAndApplicationAndExpiring) {
    ServicesFixture f;
    auto ann = f.guest("ann");
    auto bob = f.guest("bob");
    auto& tokens = f.services.tokens();
    auto token = tokens.issue(ann, "app").value();

    EXPECT_EQ(tokens.verify(token, ann, "app").value(), ann);
    // An empty application skips that part of the check; the account must still match.
    EXPECT_EQ(tokens.verify(token, ann, "").value(), ann);  // chat reuses the realtime token
    EXPECT_EQ(tokens.verify(token, bob, "app").error().code, ErrorCode::TokenInvalid);
    EXPECT_EQ(tokens.verify(token, ann, "other-app").error().code, ErrorCode::TokenInvalid);
    EXPECT_EQ(tokens.verify("guess", ann, "app").error().code, ErrorCode::TokenInvalid);
    // Issuing a second token does not remove the first: at the end the first is still recognised
    // and reported as expired, not as invalid.
    EXPECT_NE(tokens.issue(ann, "app").value(), token);

    f.clock->advanceMs(f.services.settings().realtimeTokenLifetimeMs + 1);
    EXPECT_EQ(tokens.verify(token, ann, "app").error().code, ErrorCode::TokenExpired);
}

}  // namespace
}  // namespace ludo::core
