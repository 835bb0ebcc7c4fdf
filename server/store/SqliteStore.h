// The embedded store: one SQLite file in the data directory (or ":memory:"), WAL journal with
// synchronous=FULL so every committed write survives a crash, versioned schema migrations,
// prepared statements only. One connection guarded by a mutex.
#pragma once

#include <memory>
#include <mutex>
#include <string>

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

    void migrate();
    std::optional<AccountRow> accountWhere(const char* sql, const std::string& value);

    std::mutex mutex_;
    std::unique_ptr<sqlite3, CloseDb> db_;
};

}  // namespace ludo::store
