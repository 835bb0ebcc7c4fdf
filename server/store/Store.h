// Storage of the services behind one small interface: accounts, sessions, player records,
// friends, news and tokens. Rooms and presence live in memory and never come here.
// Every method is a complete, durable unit: when it returns, the write has been committed.
// Implementations are thread-safe. Failures of the storage itself throw StoreError; the
// service layer turns that into an internal error answer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ludo::store {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AccountRow {
    std::string id;
    std::string customId;      // empty when the account has none
    std::string email;         // normalised (lower case); empty when none
    std::string passwordHash;  // Argon2id string; empty when none
    std::string socialId;      // verified provider id; empty when none
    std::string displayName;
    std::int64_t createdMs = 0;
};

// A secret kept only as its hash: session tickets, realtime tokens, reset tokens.
struct TokenRow {
    std::string accountId;
    std::string applicationId;  // realtime tokens only
    std::int64_t expiresMs = 0;
};

struct RecordEntryRow {
    std::string value;
    std::int64_t updatedMs = 0;
    bool isPublic = false;
};

struct RecordChange {
    std::string key;
    std::string value;
};

struct NewsRow {
    std::int64_t id = 0;
    std::string title;
    std::string body;
    std::int64_t timestampMs = 0;
};

enum class TokenKind { Session, Realtime, PasswordReset };

class Store {
public:
    virtual ~Store() = default;

    // Accounts. insertAccount returns false when the id, custom id or e-mail is taken.
    virtual bool insertAccount(const AccountRow& account) = 0;
    virtual std::optional<AccountRow> accountById(const std::string& id) = 0;
    virtual std::optional<AccountRow> accountByCustomId(const std::string& customId) = 0;
    virtual std::optional<AccountRow> accountByEmail(const std::string& email) = 0;
    virtual std::optional<AccountRow> accountBySocialId(const std::string& socialId) = 0;
    virtual void setDisplayName(const std::string& id, const std::string& displayName) = 0;
    virtual void setPasswordHash(const std::string& id, const std::string& hash) = 0;
    // Moves the social id to this account (clearing it from any other one).
    virtual void setSocialId(const std::string& id, const std::string& socialId) = 0;

    // Hashed secrets with an expiry. takeToken reads and deletes in one step (single use).
    virtual void insertToken(TokenKind kind, const std::string& hash, const TokenRow& row) = 0;
    virtual std::optional<TokenRow> token(TokenKind kind, const std::string& hash) = 0;
    virtual std::optional<TokenRow> takeToken(TokenKind kind, const std::string& hash) = 0;
    virtual void deleteTokensOf(TokenKind kind, const std::string& accountId) = 0;
    virtual void deleteExpiredTokens(std::int64_t nowMs) = 0;

    // Player records. applyRecordChanges writes all changes or none: it returns false (and
    // stores nothing) when the record would then hold more than maxKeys keys.
    virtual std::map<std::string, RecordEntryRow> record(const std::string& accountId) = 0;
    virtual bool applyRecordChanges(const std::string& accountId,
                                    const std::vector<RecordChange>& changes, bool isPublic,
                                    std::int64_t nowMs, std::size_t maxKeys) = 0;

    // Friends, one direction per row, in the order they were added.
    virtual bool addFriend(const std::string& accountId, const std::string& friendId) = 0;
    virtual bool removeFriend(const std::string& accountId, const std::string& friendId) = 0;
    virtual std::vector<std::string> friends(const std::string& accountId) = 0;

    // News, newest first.
    virtual std::int64_t addNews(const std::string& title, const std::string& body,
                                 std::int64_t timestampMs) = 0;
    virtual std::vector<NewsRow> news(std::size_t limit) = 0;

    // Schema version the store is at (for tests and the server's status line).
    virtual int schemaVersion() = 0;
};

}  // namespace ludo::store
