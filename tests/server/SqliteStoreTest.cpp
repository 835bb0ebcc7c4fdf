// The SQLite store: schema from empty, data kept across reopening, all-or-nothing updates.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "server/store/SqliteStore.h"

namespace ludo::store {
namespace {

// Runs the SQLite store directly, through its concrete class, against a file or a private
// in-memory database. Cases that reopen the store use a file, because a ":memory:" database ends
// with its connection, and close the first store by leaving an inner scope before opening the
// second. The temporary folder is declared ahead of the stores that use it, so reverse destruction
// closes them before the folder is deleted.
struct TempDir {
    TempDir() {
        // The test's name in the path keeps the cases of one run in separate folders.
        path = std::filesystem::temp_directory_path() /
               ("ludo-store-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The path is predictable, so a folder left by an interrupted run is cleared first;
        // otherwise the store would not start from empty.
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
        // The inner scope destroys this store, so what the second one reads must come from the
        // file.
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
    // A repeated custom id, and below it a repeated account id, are reported as false rather than
    // thrown.
    EXPECT_FALSE(store.insertAccount(AccountRow{"A3", "device-1", "", "", "", "", 1}));
    EXPECT_FALSE(store.insertAccount(AccountRow{"A1", "device-3", "", "", "", "", 1}));
}

TEST(SqliteStore, RecordUpdateOverTheKeyBoundStoresNothing) {
    SqliteStore store(":memory:");
    ASSERT_TRUE(store.applyRecordChanges("A1", {{"a", "1"}}, true, 1, 2));
    // The last argument bounds the distinct keys of the whole record. Here a, b and c would make 3
    // against a bound of 2, so even the change to the existing key a is dropped.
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
    // The bound is inclusive: the token expiring at 10 goes, the one expiring at 20 stays.
    store.deleteExpiredTokens(10);
    EXPECT_FALSE(store.token(TokenKind::Realtime, "old"));
    EXPECT_TRUE(store.token(TokenKind::Realtime, "new"));
}

// Writers at once share commits: each one's refusal, constraint failure or success is its own,
// what a writer was told is what the file holds, and a write is readable as soon as it returns.
TEST(SqliteStore, ConcurrentWritersKeepTheirOwnOutcomes) {
    TempDir dir;
    auto file = (dir.path / "ludo.db").string();
    constexpr int kWriters = 16, kRounds = 25;
    // Threads only count mismatches here; the total is checked once after the join.
    std::atomic<int> wrong{0};
    {
        SqliteStore store(file);
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            // The writer number is captured by value, since the loop changes w while earlier
            // threads still run.
            writers.emplace_back([&, w] {
                const std::string id = "W" + std::to_string(w);
                if (!store.insertAccount(AccountRow{id, "device-" + id, "", "", "", id, 1})) ++wrong;
                // Every writer also races for one shared custom id: exactly one may win it.
                store.insertAccount(AccountRow{id + "-dup", "contested", "", "", "", "", 1});
                for (int r = 1; r <= kRounds; ++r) {
                    if (!store.applyRecordChanges(id, {{"Coins", std::to_string(r)}}, false, r, 2)) ++wrong;
                    // No other thread writes this id, so the value read back must be exactly r.
                    if (store.record(id).at("Coins").value != std::to_string(r)) ++wrong;
                    // Over the bound: refused, and nothing of it stored, whatever shared its commit.
                    if (store.applyRecordChanges(id, {{"a", "x"}, {"b", "x"}}, false, r, 2)) ++wrong;
                }
            });
        }
        for (auto& t : writers) t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    SqliteStore reopened(file);
    int owners = 0;
    for (int w = 0; w < kWriters; ++w) {
        const std::string id = "W" + std::to_string(w);
        auto record = reopened.record(id);
        // Only Coins may remain: each refused update would have made 3 keys (Coins, a, b) against
        // a bound of 2.
        EXPECT_EQ(record.size(), 1u) << id;
        EXPECT_EQ(record.at("Coins").value, std::to_string(kRounds)) << id;
        EXPECT_TRUE(reopened.accountById(id)) << id;
        // Adds up the contested inserts that were stored across the 16 writers.
        owners += reopened.accountById(id + "-dup") ? 1 : 0;
    }
    EXPECT_EQ(owners, 1);
}

}  // namespace
}  // namespace ludo::store
