// The store of deployments past one machine: PostgreSQL through libpq. Several nodes share one
// database; each node keeps a pool of connections (its size is a setting), every statement that
// carries data is prepared once per connection, and every write is one transaction committed
// with synchronous_commit on, so an acknowledged write survives a crash of the node and of the
// database's client connections. Migrations mirror the SQLite ones in this engine's dialect
// and are applied under an advisory lock, so nodes starting together migrate once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store/Store.h"

namespace ludo::store {

class PostgresStore final : public Store {
public:
    struct Options {
        std::size_t poolSize = 8;
        // How long a caller waits for a free connection before the call fails.
        std::chrono::milliseconds checkoutTimeout{5000};
    };

    // Connects (one connection at first, the rest on demand) and migrates. The address is a
    // libpq connection URI ("postgresql://user@host/db", "postgresql:///db?host=/socket/dir").
    // Throws StoreError when the database cannot be reached or migrated.
    PostgresStore(const std::string& address, Options options);
    ~PostgresStore() override;

    static int latestSchemaVersion();
    // True when the text names a PostgreSQL database rather than a SQLite file.
    static bool isAddress(const std::string& text);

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

    class Connection;
    class Lease;

private:
    Lease checkout();
    void giveBack(std::unique_ptr<Connection> connection);

    // Runs the work in one transaction on a pooled connection. A connection that breaks
    // before COMMIT is sent (the engine restarted, the connection was ended) is replaced and
    // the work runs once more: the engine rolled the first attempt back, so nothing doubles.
    // A break during COMMIT leaves the outcome unknown and is reported as a failure.
    template <class Fn>
    auto transact(Fn&& work);
    // The same for a read: retried once on a broken connection.
    template <class Fn>
    auto read(Fn&& work);

    void migrate();
    std::optional<AccountRow> accountWhere(const char* statement, const std::string& value);

    std::string address_;
    Options options_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t open_ = 0;  // connections handed out or idle
};

}  // namespace ludo::store
