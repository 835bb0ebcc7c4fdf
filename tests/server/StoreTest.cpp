// The store, the same suite on each engine: schema from empty, data kept across reopening,
// all-or-nothing updates, single-use tokens, and what several callers at once must not break.
// The PostgreSQL cases start their own engine in a temporary folder.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "server/core/OpenStore.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"
#include "tests/support/EngineServers.h"

namespace ludo::store {
namespace {

// Runs one set of store checks on two engines: the parameter picks the engine, SetUp turns it into
// an address, and open() passes that address to core::openStore. The shared tests speak only to
// the Store interface, so their bodies are the same for both engines. Opening the same address
// twice within a test must reach the same data, which the reopening cases rely on. Cases that need
// a database server sit in a derived fixture with its own instantiation.
enum class Engine { Sqlite, Postgres };

// A parameterized test's name contains a slash, which is replaced here so the name can serve in a
// database name: "TextsComeBackExactly/Postgres" becomes "TextsComeBackExactly_Postgres". It works
// only while a test is running, as there is no current test otherwise. The same test gets the same
// result on each call, so a body can name the database SetUp made.
std::string testName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (auto& c : name) {
        // The cast matters: isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class StoreTest : public ::testing::TestWithParam<Engine> {
protected:
    // A failed assertion or a skip here returns at once, and the framework then leaves out the
    // test body, so bodies can count on address_ being set.
    void SetUp() override {
        if (GetParam() == Engine::Sqlite) {
            // mkdtemp overwrites the X's in place, so this must be a writable array and not a
            // pointer to a literal.
            char pattern[] = "/tmp/ludo-store.XXXXXX";
            ASSERT_NE(::mkdtemp(pattern), nullptr);
            // Set only once the folder exists; TearDown deletes whatever dir_ names.
            dir_ = pattern;
            address_ = (dir_ / "ludo.db").string();
            return;
        }
        if (auto why = testsupport::PostgresServer::unavailable()) GTEST_SKIP() << *why;
        // Flushes off: these cases test the store's logic, not the engine's crash safety.
        postgres_ = std::make_unique<testsupport::PostgresServer>(testsupport::PostgresServer::Options{false});
        ASSERT_TRUE(postgres_->start()) << postgres_->error();
        address_ = postgres_->createDatabase("t_" + testName());
        ASSERT_FALSE(address_.empty()) << postgres_->error();
    }
    // Runs after the body's locals are gone, so a store held there is already destroyed when its
    // folder is removed. For PostgreSQL dir_ stays empty, and the server object goes with the
    // fixture.
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Each call makes a separate store on the test's one address; calling it again is how a test
    // reopens its data.
    std::unique_ptr<Store> open(std::size_t poolSize = 4) { return core::openStore(address_, poolSize); }
    // Each engine's class reports its own latest schema version, so the expected number has to
    // follow the parameter.
    int latest() const {
        return GetParam() == Engine::Sqlite ? SqliteStore::latestSchemaVersion() : PostgresStore::latestSchemaVersion();
    }

    std::filesystem::path dir_;
    std::string address_;
    std::unique_ptr<testsupport::PostgresServer> postgres_;
};

// The inner block destroys the first store before the second opens, so what is read back must come
// from the engine and not from the first object's memory.
TEST_P(StoreTest, MigratesFromEmptyAndReopenKeepsData) {
    {
        auto store = open();
        EXPECT_EQ(store->schemaVersion(), latest());
        ASSERT_TRUE(store->insertAccount(AccountRow{"A1", "device", "ann@example.org", "hash", "", "Ann", 1}));
        // After the changes come the public flag, the update time (5) and the most keys the record
        // may hold (10).
        ASSERT_TRUE(store->applyRecordChanges("A1", {{"Coins", "100"}}, true, 5, 10));
        ASSERT_TRUE(store->addFriend("A1", "B2"));
        store->addNews("Hello", "body", 7);
        store->insertToken(TokenKind::Session, "h", TokenRow{"A1", "", 99});
    }
    auto reopened = open();
    EXPECT_EQ(reopened->schemaVersion(), latest());
    auto account = reopened->accountByCustomId("device");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->email, "ann@example.org");
    EXPECT_EQ(account->createdMs, 1);
    EXPECT_EQ(reopened->record("A1").at("Coins").value, "100");
    EXPECT_TRUE(reopened->record("A1").at("Coins").isPublic);
    EXPECT_EQ(reopened->friends("A1"), std::vector<std::string>{"B2"});
    EXPECT_EQ(reopened->news(10).at(0).title, "Hello");
    EXPECT_EQ(reopened->token(TokenKind::Session, "h")->accountId, "A1");
}

TEST_P(StoreTest, UniqueColumnsAllowManyEmpty) {
    auto store = open();
    EXPECT_TRUE(store->insertAccount(AccountRow{"A1", "device-1", "", "", "", "", 1}));
    EXPECT_TRUE(store->insertAccount(AccountRow{"A2", "device-2", "", "", "", "", 1}));
    // Refused for the repeated custom id alone; the next insert has a new custom id and is refused
    // for the repeated account id.
    EXPECT_FALSE(store->insertAccount(AccountRow{"A3", "device-1", "", "", "", "", 1}));
    EXPECT_FALSE(store->insertAccount(AccountRow{"A1", "device-3", "", "", "", "", 1}));
    // Two accounts now have an empty email, yet looking up the empty text must find neither.
    EXPECT_FALSE(store->accountByEmail(""));
    // A social id moves: the account that had it loses it.
    store->setSocialId("A1", "fb-1");
    store->setSocialId("A2", "fb-1");
    EXPECT_EQ(store->accountBySocialId("fb-1")->id, "A2");
    EXPECT_EQ(store->accountById("A1")->socialId, "");
}

TEST_P(StoreTest, TextsComeBackExactly) {
    auto store = open();
    const std::vector<std::string> values{
        "plain", "", "it's \"quoted\" ; -- and; DROP TABLE records;", "\xC3\xBC\xE2\x82\xAC \xF0\x9F\x8E\xB2",
        std::string(16 * 1024, 'x'), "line\nbreak\ttab\\backslash", "$1 ? %s",
    };
    std::vector<RecordChange> changes;
    for (std::size_t i = 0; i < values.size(); ++i) changes.push_back({"k" + std::to_string(i), values[i]});
    // All seven values go in with one update, well under the bound of 100 keys, and come back with
    // one read.
    ASSERT_TRUE(store->applyRecordChanges("A1", changes, false, 3, 100));
    auto record = store->record("A1");
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(record.at("k" + std::to_string(i)).value, values[i]) << "value " << i;
        EXPECT_FALSE(record.at("k" + std::to_string(i)).isPublic);
    }
    store->setDisplayName("nobody", values[2]);  // no such account: nothing happens
    EXPECT_FALSE(store->accountById("nobody"));
}

TEST_P(StoreTest, RecordUpdateOverTheKeyBoundStoresNothing) {
    auto store = open();
    ASSERT_TRUE(store->applyRecordChanges("A1", {{"a", "1"}}, true, 1, 2));
    // Key "a" exists already, so "b" and "c" would bring the record to three keys against a bound
    // of two. The change to "a" would fit by itself but must be dropped with the rest, its time
    // included.
    EXPECT_FALSE(store->applyRecordChanges("A1", {{"a", "2"}, {"b", "2"}, {"c", "2"}}, true, 2, 2));
    auto record = store->record("A1");
    EXPECT_EQ(record.size(), 1u);
    EXPECT_EQ(record.at("a").value, "1");
    EXPECT_EQ(record.at("a").updatedMs, 1);
}

// The same queries again and again, as a server asks them: each sees every write before it, and
// one refused by a unique key leaves the next of its kind to work.
TEST_P(StoreTest, RepeatedQueriesSeeTheWritesBeforeThem) {
    auto store = open();
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(store->applyRecordChanges("A1", {{"n", std::to_string(round)}}, false, round, 10));
        EXPECT_EQ(store->record("A1").at("n").value, std::to_string(round)) << "round " << round;
        // The same key is inserted each round while the earlier token is still there; the new row
        // replaces it, as the expiry read next shows.
        store->insertToken(TokenKind::Session, "h", TokenRow{"A1", "", round});
        EXPECT_EQ(store->token(TokenKind::Session, "h")->expiresMs, round) << "round " << round;
    }
    EXPECT_TRUE(store->takeToken(TokenKind::Session, "h"));
    EXPECT_FALSE(store->token(TokenKind::Session, "h"));
    EXPECT_TRUE(store->insertAccount(AccountRow{"A1", "device-1", "", "", "", "", 1}));
    EXPECT_FALSE(store->insertAccount(AccountRow{"A1", "device-2", "", "", "", "", 1}));
    // Uses the custom id of the insert just refused, so it succeeds only if that refusal left
    // nothing behind.
    EXPECT_TRUE(store->insertAccount(AccountRow{"A2", "device-2", "", "", "", "", 1}));
    EXPECT_EQ(store->accountByCustomId("device-2")->id, "A2");
}

TEST_P(StoreTest, TakenTokenIsGone) {
    auto store = open();
    store->insertToken(TokenKind::PasswordReset, "h", TokenRow{"A1", "", 10});
    EXPECT_TRUE(store->takeToken(TokenKind::PasswordReset, "h"));
    EXPECT_FALSE(store->takeToken(TokenKind::PasswordReset, "h"));
    store->insertToken(TokenKind::Realtime, "old", TokenRow{"A1", "app", 10});
    store->insertToken(TokenKind::Realtime, "new", TokenRow{"A1", "app", 20});
    // The limit is inclusive: the token expiring at 10 goes, the one expiring at 20 stays.
    store->deleteExpiredTokens(10);
    EXPECT_FALSE(store->token(TokenKind::Realtime, "old"));
    EXPECT_TRUE(store->token(TokenKind::Realtime, "new"));
    store->deleteTokensOf(TokenKind::Realtime, "A1");
    EXPECT_FALSE(store->token(TokenKind::Realtime, "new"));
}

TEST_P(StoreTest, FriendsKeepTheirOrderAndNewsComesNewestFirst) {
    auto store = open();
    for (const char* f : {"C", "A", "B"}) EXPECT_TRUE(store->addFriend("me", f));
    EXPECT_FALSE(store->addFriend("me", "A"));
    EXPECT_TRUE(store->removeFriend("me", "A"));
    EXPECT_FALSE(store->removeFriend("me", "A"));
    // The order is that of adding, not of the alphabet: C, A, B without A gives C, B.
    EXPECT_EQ(store->friends("me"), (std::vector<std::string>{"C", "B"}));
    auto first = store->addNews("old", "b", 100);
    auto second = store->addNews("new", "b", 200);
    auto same = store->addNews("new too", "b", 200);
    EXPECT_LT(first, second);
    // Two items share the time 200, and the one added later comes first. The limit of two cuts off
    // the item from 100.
    auto news = store->news(2);
    ASSERT_EQ(news.size(), 2u);
    EXPECT_EQ(news[0].id, same);
    EXPECT_EQ(news[1].id, second);
}

// Several threads on one store, as a server's pool does: the key bound holds for updates racing
// on one record, and a single-use token is taken once.
TEST_P(StoreTest, RacingCallersKeepTheRules) {
    // Eight threads ask for a pool of three, so there are more callers than the pool size.
    auto store = open(3);
    constexpr int kThreads = 8;
    std::atomic<int> accepted{0};
    std::atomic<int> taken{0};
    store->insertToken(TokenKind::PasswordReset, "once", TokenRow{"A1", "", 10});
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Every thread brings a different key, so each success adds one. With a bound of four
            // exactly four must succeed, whichever they are; counting the keys apart from the
            // write could let a fifth in.
            if (store->applyRecordChanges("A1", {{"k" + std::to_string(t), "v"}}, true, 1, 4)) ++accepted;
            if (store->takeToken(TokenKind::PasswordReset, "once")) ++taken;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(accepted.load(), 4);
    EXPECT_EQ(store->record("A1").size(), 4u);
    EXPECT_EQ(taken.load(), 1);
}

// Writers at once may share commits: each one's refusal, constraint failure or success is its
// own, what a writer was told is what the store holds, and a write is readable once it returns.
TEST_P(StoreTest, ConcurrentWritersKeepTheirOwnOutcomes) {
    constexpr int kWriters = 16, kRounds = 25;
    // Threads only count what went wrong; the check comes after all have joined.
    std::atomic<int> wrong{0};
    {
        auto store = open(kWriters);
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                const std::string id = "W" + std::to_string(w);
                if (!store->insertAccount(AccountRow{id, "device-" + id, "", "", "", id, 1})) ++wrong;
                // Every writer also races for one shared custom id: exactly one may win it.
                store->insertAccount(AccountRow{id + "-dup", "contested", "", "", "", "", 1});
                for (int r = 1; r <= kRounds; ++r) {
                    if (!store->applyRecordChanges(id, {{"Coins", std::to_string(r)}}, false, r, 2)) ++wrong;
                    if (store->record(id).at("Coins").value != std::to_string(r)) ++wrong;
                    // Over the bound: refused, and nothing of it stored, whatever shared its commit.
                    if (store->applyRecordChanges(id, {{"a", "x"}, {"b", "x"}}, false, r, 2)) ++wrong;
                }
            });
        }
        for (auto& t : writers) t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    auto reopened = open();
    // Which writer won the shared custom id cannot be foretold, so the winners are counted from
    // the stored accounts.
    int owners = 0;
    for (int w = 0; w < kWriters; ++w) {
        const std::string id = "W" + std::to_string(w);
        auto record = reopened->record(id);
        EXPECT_EQ(record.size(), 1u) << id;
        EXPECT_EQ(record.at("Coins").value, std::to_string(kRounds)) << id;
        EXPECT_TRUE(reopened->accountById(id)) << id;
        owners += reopened->accountById(id + "-dup") ? 1 : 0;
    }
    EXPECT_EQ(owners, 1);
}

// The returned text ends each test's name, and through testName() it also ends the database name.
INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& instance) { return instance.param == Engine::Sqlite ? "Sqlite" : "Postgres"; });

// What only a database server shared by several nodes brings.
class PostgresStoreTest : public StoreTest {};

TEST_P(PostgresStoreTest, NodesStartingTogetherMigrateOnce) {
    // Sized before the threads start, so each fills its own element and the vector never moves.
    std::vector<std::unique_ptr<Store>> stores(4);
    std::vector<std::thread> threads;
    for (auto& s : stores) threads.emplace_back([&] { s = open(1); });
    for (auto& t : threads) t.join();
    for (auto& s : stores) {
        ASSERT_TRUE(s);
        EXPECT_EQ(s->schemaVersion(), PostgresStore::latestSchemaVersion());
    }
    // Written through one store and read through another, which shows that they share one
    // database.
    ASSERT_TRUE(stores[0]->insertAccount(AccountRow{"A1", "d", "", "", "", "", 1}));
    EXPECT_EQ(stores[3]->accountById("A1")->customId, "d");
}

TEST_P(PostgresStoreTest, ConnectionsEndedByTheEngineAreReplaced) {
    auto store = open(2);
    ASSERT_TRUE(store->applyRecordChanges("A1", {{"a", "1"}}, true, 1, 10));
    store->friends("A1");  // two connections in the pool
    // Without at least one ended connection the calls below would prove nothing. They must succeed
    // without the caller trying again.
    ASSERT_GE(postgres_->terminateClients(), 1);
    EXPECT_TRUE(store->applyRecordChanges("A1", {{"a", "2"}}, true, 2, 10));
    EXPECT_EQ(store->record("A1").at("a").value, "2");
    postgres_->terminateClients();
    EXPECT_EQ(store->schemaVersion(), PostgresStore::latestSchemaVersion());
}

TEST_P(PostgresStoreTest, AnUnreachableDatabaseIsAStoreError) {
    // SetUp had the engine running and the database made, so the address is good and only the
    // server is gone.
    postgres_->stop();
    EXPECT_THROW(open(), StoreError);
}

TEST_P(PostgresStoreTest, ANewerSchemaIsRefused) {
    // Opening once creates the schema table that the next statement changes; the returned store is
    // destroyed right away.
    open();
    ASSERT_TRUE(postgres_->query("t_" + testName(), "UPDATE ludo_schema SET version = 999")) << postgres_->error();
    EXPECT_THROW(open(), StoreError);
}

// A suite's instantiation applies to all its tests, so these cases need a suite of their own to
// stay off SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, PostgresStoreTest, ::testing::Values(Engine::Postgres),
                         [](const auto&) { return "Postgres"; });

}  // namespace
}  // namespace ludo::store
