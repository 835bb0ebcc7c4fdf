// The embedded store: one SQLite file in the data directory (or ":memory:"), WAL journal with
// synchronous=FULL so every committed write survives a crash, versioned schema migrations,
// prepared statements only.
//
// Group commit: a write returns only once its commit is on disk, but writers that arrive while
// a commit is syncing do not each pay an fsync. They queue; the next of them to find the
// connection free becomes the leader and runs every queued write in one transaction, each
// inside its own savepoint (so one refused or failing write rolls back alone), then commits
// once and wakes them all. A write is acknowledged only after that commit succeeded.
// Reads of a file store use a second connection: in WAL mode they see every committed write
// and never wait for a sync in progress.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store/Store.h"

struct sqlite3;

namespace ludo::store {

class SqliteStore final : public Store {
public:
    // Opens (creating if needed) and migrates the database. Throws StoreError on failure.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;

    // Latest schema version this build knows.
    static int latestSchemaVersion();

    bool insertAccount(const AccountRow& account) override;
    std::optional<AccountRow> accountById(const std::string& id) override;
    std::optional<AccountRow> accountByCustomId(const std::string& customId) override;
    std::optional<AccountRow> accountByEmail(const std::string& email) override;
    std::optional<AccountRow> accountBySocialId(const std::string& socialId) override;
    void setDisplayName(const std::string& id, const std::string& displayName) override;
    void setPasswordHash(const std::string& id, const std::string& hash) override;
    void setSocialId(const std::string& id, const std::string& socialId) override;

    void insertToken(TokenKind kind, const std::string& hash, const TokenRow& row) override;
    std::optional<TokenRow> token(TokenKind kind, const std::string& hash) override;
    std::optional<TokenRow> takeToken(TokenKind kind, const std::string& hash) override;
    void deleteTokensOf(TokenKind kind, const std::string& accountId) override;
    void deleteExpiredTokens(std::int64_t nowMs) override;

    std::map<std::string, RecordEntryRow> record(const std::string& accountId) override;
    bool applyRecordChanges(const std::string& accountId, const std::vector<RecordChange>& changes,
                            bool isPublic, std::int64_t nowMs, std::size_t maxKeys) override;

    bool addFriend(const std::string& accountId, const std::string& friendId) override;
    bool removeFriend(const std::string& accountId, const std::string& friendId) override;
    std::vector<std::string> friends(const std::string& accountId) override;

    std::int64_t addNews(const std::string& title, const std::string& body,
                         std::int64_t timestampMs) override;
    std::vector<NewsRow> news(std::size_t limit) override;

    int schemaVersion() override;

private:
    struct CloseDb {
        void operator()(sqlite3* db) const;
    };
    class Statement;
    class Statements;

    struct PendingWrite;
    using Db = std::unique_ptr<sqlite3, CloseDb>;

    void migrate();
    std::optional<AccountRow> accountWhere(const char* sql, const std::string& value);

    // Runs body inside the next shared transaction and returns once that commit is durable.
    // body returns false to roll back its own changes (the others still commit). Rethrows a
    // StoreError of the body or of the commit.
    void write(const std::function<bool(sqlite3*)>& body);
    void commitBatch(const std::vector<PendingWrite*>& batch);

    // The connection for reads, and the lock it needs (the write connection when in memory).
    sqlite3* reader() { return readDb_ ? readDb_.get() : db_.get(); }
    std::mutex& readMutex() { return readDb_ ? readMutex_ : writeMutex_; }
    // The prepared statements kept for a connection (the write one, or the read one).
    Statements& statementsOf(sqlite3* db);
    // Runs one statement without rows (a transaction's begin, savepoints, its commit).
    void run(sqlite3* db, const char* sql);

    std::mutex writeMutex_;  // the write connection
    Db db_;
    std::mutex readMutex_;
    Db readDb_;  // empty for an in-memory store, whose second connection would be another database

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::vector<PendingWrite*> queue_;
    bool leaderActive_ = false;

    // Last, so they are finalised before their connections close.
    std::unique_ptr<Statements> writeStatements_;
    std::unique_ptr<Statements> readStatements_;
};

}  // namespace ludo::store
