// The SQLite store: schema from empty, data kept across reopening, all-or-nothing updates.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/store/SqliteStore.h"

namespace ludo::store {
namespace {

struct TempDir {
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("ludo-store-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

TEST(SqliteStore, MigratesFromEmptyAndReopenKeepsData) {
    TempDir dir;
    auto file = (dir.path / "ludo.db").string();
    {
        SqliteStore store(file);
        EXPECT_EQ(store.schemaVersion(), SqliteStore::latestSchemaVersion());
        ASSERT_TRUE(store.insertAccount(AccountRow{"A1", "device", "ann@example.org", "hash", "", "Ann", 1}));
        ASSERT_TRUE(store.applyRecordChanges("A1", {{"Coins", "100"}}, true, 5, 10));
        ASSERT_TRUE(store.addFriend("A1", "B2"));
        store.addNews("Hello", "body", 7);
        store.insertToken(TokenKind::Session, "h", TokenRow{"A1", "", 99});
    }
    SqliteStore reopened(file);
    EXPECT_EQ(reopened.schemaVersion(), SqliteStore::latestSchemaVersion());
    auto account = reopened.accountByCustomId("device");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->email, "ann@example.org");
    EXPECT_EQ(reopened.record("A1").at("Coins").value, "100");
    EXPECT_EQ(reopened.friends("A1"), std::vector<std::string>{"B2"});
    EXPECT_EQ(reopened.news(10).at(0).title, "Hello");
    EXPECT_EQ(reopened.token(TokenKind::Session, "h")->accountId, "A1");
}

TEST(SqliteStore, UniqueColumnsAllowManyEmpty) {
    SqliteStore store(":memory:");
    EXPECT_TRUE(store.insertAccount(AccountRow{"A1", "device-1", "", "", "", "", 1}));
    EXPECT_TRUE(store.insertAccount(AccountRow{"A2", "device-2", "", "", "", "", 1}));
    EXPECT_FALSE(store.insertAccount(AccountRow{"A3", "device-1", "", "", "", "", 1}));
    EXPECT_FALSE(store.insertAccount(AccountRow{"A1", "device-3", "", "", "", "", 1}));
}

TEST(SqliteStore, RecordUpdateOverTheKeyBoundStoresNothing) {
    SqliteStore store(":memory:");
    ASSERT_TRUE(store.applyRecordChanges("A1", {{"a", "1"}}, true, 1, 2));
    EXPECT_FALSE(store.applyRecordChanges("A1", {{"a", "2"}, {"b", "2"}, {"c", "2"}}, true, 2, 2));
    auto record = store.record("A1");
    EXPECT_EQ(record.size(), 1u);
    EXPECT_EQ(record.at("a").value, "1");
}

TEST(SqliteStore, TakenTokenIsGone) {
    SqliteStore store(":memory:");
    store.insertToken(TokenKind::PasswordReset, "h", TokenRow{"A1", "", 10});
    EXPECT_TRUE(store.takeToken(TokenKind::PasswordReset, "h"));
    EXPECT_FALSE(store.takeToken(TokenKind::PasswordReset, "h"));
    store.insertToken(TokenKind::Realtime, "old", TokenRow{"A1", "app", 10});
    store.insertToken(TokenKind::Realtime, "new", TokenRow{"A1", "app", 20});
    store.deleteExpiredTokens(10);
    EXPECT_FALSE(store.token(TokenKind::Realtime, "old"));
    EXPECT_TRUE(store.token(TokenKind::Realtime, "new"));
}

}  // namespace
}  // namespace ludo::store
