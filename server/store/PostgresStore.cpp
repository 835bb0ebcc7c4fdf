// PostgreSQL implementation of the store.
#include "server/store/PostgresStore.h"

#include <libpq-fe.h>

#include <array>
#include <set>
#include <type_traits>

namespace ludo::store {
namespace {

// Each entry moves the schema one version up; never edit a released entry, append a new one.
// The same tables as the SQLite store, in this engine's types.
constexpr std::array kMigrations{
    R"sql(
    CREATE TABLE accounts (
        id TEXT PRIMARY KEY,
        custom_id TEXT UNIQUE,
        email TEXT UNIQUE,
        password_hash TEXT NOT NULL DEFAULT '',
        social_id TEXT UNIQUE,
        display_name TEXT NOT NULL DEFAULT '',
        created_ms BIGINT NOT NULL
    );
    CREATE TABLE tokens (
        kind INTEGER NOT NULL,
        hash TEXT NOT NULL,
        account_id TEXT NOT NULL,
        application_id TEXT NOT NULL DEFAULT '',
        expires_ms BIGINT NOT NULL,
        PRIMARY KEY (kind, hash)
    );
    CREATE INDEX tokens_by_account ON tokens (kind, account_id);
    CREATE INDEX tokens_by_expiry ON tokens (expires_ms);
    CREATE TABLE records (
        account_id TEXT NOT NULL,
        key TEXT NOT NULL,
        value TEXT NOT NULL,
        updated_ms BIGINT NOT NULL,
        is_public BOOLEAN NOT NULL,
        PRIMARY KEY (account_id, key)
    );
    CREATE TABLE friends (
        account_id TEXT NOT NULL,
        friend_id TEXT NOT NULL,
        seq BIGSERIAL PRIMARY KEY,
        UNIQUE (account_id, friend_id)
    );
    CREATE TABLE news (
        id BIGSERIAL PRIMARY KEY,
        title TEXT NOT NULL,
        body TEXT NOT NULL,
        timestamp_ms BIGINT NOT NULL
    );
    CREATE INDEX news_by_time ON news (timestamp_ms);
    )sql",
};

// Any fixed number: every node takes the same lock to migrate.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(77801301)";

// The column order is a contract with accountWhere, which reads the fields by position 0 to 6. The
// macro is pasted before each WHERE clause by literal concatenation, so the trailing space is
// needed.
#define LUDO_ACCOUNT_COLUMNS \
    "SELECT id, custom_id, email, password_hash, social_id, display_name, created_ms FROM accounts "

// Every statement that carries data, by name; each connection prepares one on first use.
struct Prepared {
    // Serves both as the key for sqlOf and as the statement's name on the database connection, so
    // it must be unique in the table.
    const char* name;
    const char* sql;
};
// Parameters are bound by position, so callers must pass them in the order of $1, $2 and so on.
// That order is not uniform: set_display_name takes the new name first and the account id second.
constexpr std::array kStatements{
    Prepared{"insert_account",
             "INSERT INTO accounts (id, custom_id, email, password_hash, social_id, display_name, created_ms) "
             "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING"},
    Prepared{"account_by_id", LUDO_ACCOUNT_COLUMNS "WHERE id = $1"},
    Prepared{"account_by_custom_id", LUDO_ACCOUNT_COLUMNS "WHERE custom_id = $1"},
    Prepared{"account_by_email", LUDO_ACCOUNT_COLUMNS "WHERE email = $1"},
    Prepared{"account_by_social_id", LUDO_ACCOUNT_COLUMNS "WHERE social_id = $1"},
    Prepared{"set_display_name", "UPDATE accounts SET display_name = $1 WHERE id = $2"},
    Prepared{"set_password_hash", "UPDATE accounts SET password_hash = $1 WHERE id = $2"},
    Prepared{"clear_social_id", "UPDATE accounts SET social_id = NULL WHERE social_id = $1"},
    Prepared{"set_social_id", "UPDATE accounts SET social_id = $1 WHERE id = $2"},
    Prepared{"insert_token",
             "INSERT INTO tokens (kind, hash, account_id, application_id, expires_ms) VALUES ($1, $2, $3, $4, $5) "
             "ON CONFLICT (kind, hash) DO UPDATE SET account_id = excluded.account_id, "
             "application_id = excluded.application_id, expires_ms = excluded.expires_ms"},
    Prepared{"token", "SELECT account_id, application_id, expires_ms FROM tokens WHERE kind = $1 AND hash = $2"},
    Prepared{"take_token",
             "DELETE FROM tokens WHERE kind = $1 AND hash = $2 RETURNING account_id, application_id, expires_ms"},
    Prepared{"delete_tokens_of", "DELETE FROM tokens WHERE kind = $1 AND account_id = $2"},
    Prepared{"delete_expired_tokens", "DELETE FROM tokens WHERE expires_ms <= $1"},
    Prepared{"record", "SELECT key, value, updated_ms, is_public FROM records WHERE account_id = $1"},
    // Two updates of one record at once must not both pass the key bound: one waits.
    Prepared{"lock_record", "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))"},
    Prepared{"upsert_record",
             "INSERT INTO records (account_id, key, value, updated_ms, is_public) VALUES ($1, $2, $3, $4, $5) "
             "ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value, "
             "updated_ms = excluded.updated_ms, is_public = excluded.is_public"},
    Prepared{"count_record", "SELECT COUNT(*) FROM records WHERE account_id = $1"},
    Prepared{"add_friend", "INSERT INTO friends (account_id, friend_id) VALUES ($1, $2) ON CONFLICT DO NOTHING"},
    Prepared{"remove_friend", "DELETE FROM friends WHERE account_id = $1 AND friend_id = $2"},
    Prepared{"friends", "SELECT friend_id FROM friends WHERE account_id = $1 ORDER BY seq"},
    Prepared{"add_news", "INSERT INTO news (title, body, timestamp_ms) VALUES ($1, $2, $3) RETURNING id"},
    Prepared{"news", "SELECT id, title, body, timestamp_ms FROM news ORDER BY timestamp_ms DESC, id DESC LIMIT $1"},
    Prepared{"schema_version", "SELECT version FROM ludo_schema"},
    Prepared{"set_schema_version", "UPDATE ludo_schema SET version = $1"},
};
#undef LUDO_ACCOUNT_COLUMNS

// A linear search by content, which is cheap enough because a connection needs it only until the
// statement is prepared. A misspelt name is not caught at compile time; it throws here on first
// use.
const char* sqlOf(const char* name) {
    for (const auto& s : kStatements) {
        if (std::string_view(s.name) == name) return s.sql;
    }
    throw StoreError(std::string("unknown statement ") + name);
}

// The connection went away (engine restart, connection ended, network): the statement did
// not run, or its transaction was rolled back.
class BrokenConnection : public StoreError {
public:
    using StoreError::StoreError;
};

// Lets unique_ptr free a libpq result, on the paths that throw as well.
struct ClearResult {
    void operator()(PGresult* r) const { PQclear(r); }
};

// One parameter: a text (sent as raw bytes with its length, so a value is never cut short),
// a number, or NULL.
struct Param {
    Param(const std::string& text) : value(text), binary(true) {}  // NOLINT: implicit by design
    // Numbers travel as decimal text and the engine parses them into the type it inferred for the
    // parameter. One constructor thus serves BIGINT and INTEGER columns, and the BOOLEAN
    // is_public, where "1" and "0" are accepted.
    Param(std::int64_t number) : value(std::to_string(number)) {}  // NOLINT
    // The zero is only a filler: exec looks at isNull and passes a null pointer instead of the
    // value.
    static Param null() {
        Param p{std::int64_t{0}};
        p.isNull = true;
        return p;
    }
    // Empty texts are stored as NULL in the unique columns, so many accounts may lack one.
    static Param orNull(const std::string& text) { return text.empty() ? null() : Param(text); }
    // Owned by the parameter, because exec hands libpq bare pointers into it for the length of the
    // call.
    std::string value;
    bool binary = false;
    bool isNull = false;
};

}  // namespace

// Rows of one answer.
class Rows {
public:
    // Takes ownership of the result; it is cleared when the Rows object goes.
    explicit Rows(PGresult* r) : result_(r) {}
    int size() const { return PQntuples(result_.get()); }
    // NULL reads as an empty text, the reverse of Param::orNull, so an account stored without an
    // email comes back with an empty one. The length is taken from libpq rather than from a
    // terminator.
    std::string text(int row, int column) const {
        if (PQgetisnull(result_.get(), row, column)) return {};
        return std::string(PQgetvalue(result_.get(), row, column),
                           static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
    }
    // Use it only for columns that cannot be NULL: a NULL becomes an empty text, and stoll throws
    // on that.
    std::int64_t integer(int row, int column) const { return std::stoll(text(row, column)); }
    // Results are requested in text format, where the engine writes a boolean as "t" or "f".
    bool boolean(int row, int column) const { return text(row, column) == "t"; }
    // The engine reports the count as text, which is empty for commands that touch no rows; that
    // reads as 0.
    std::int64_t affected() const {
        const char* n = PQcmdTuples(result_.get());
        return n != nullptr && *n != '\0' ? std::stoll(n) : 0;
    }

private:
    std::unique_ptr<PGresult, ClearResult> result_;
};

// One database session together with the names prepared in it. It does no locking of its own: a
// Lease gives it to one caller at a time, and between leases it waits in the idle list.
class PostgresStore::Connection {
public:
    explicit Connection(const std::string& address) {
        // Our defaults first: anything the operator put in the address wins over them.
        const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
        const char* values[] = {"5", "ludo-server", address.c_str(), nullptr};
        // The final 1 tells libpq to expand the address given as dbname into separate settings.
        // Without it the whole address would be taken for the name of a database.
        conn_.reset(PQconnectdbParams(keys, values, 1));
        // A failed attempt still yields a connection object, which holds the error text and must
        // be finished; conn_ does that when the constructor throws. The pointer is null only when
        // memory ran out.
        if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
            throw BrokenConnection(std::string("cannot connect to the store database: ") +
                                   (conn_ ? PQerrorMessage(conn_.get()) : "out of memory"));
        }
        // The engine's notices ("already exists, skipping") are not the server's log lines.
        PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);
        // The durability promise does not depend on how the engine was configured.
        command("SET synchronous_commit TO on");
        // Texts are sent as raw bytes, so the engine has to know that they are UTF-8 whatever the
        // default encoding of the database is.
        command("SET client_encoding TO 'UTF8'");
    }

    // Notices, without a round trip, a connection the engine has ended while it sat idle.
    bool healthy() {
        if (PQstatus(conn_.get()) != CONNECTION_OK) return false;
        // Reads whatever has arrived on the socket without waiting. If the engine has closed its
        // end, this is where libpq finds out; the status alone would still show the last known
        // state.
        if (PQconsumeInput(conn_.get()) == 0) return false;
        return PQstatus(conn_.get()) == CONNECTION_OK && PQtransactionStatus(conn_.get()) == PQTRANS_IDLE;
    }
    bool broken() const { return PQstatus(conn_.get()) != CONNECTION_OK; }

    // A statement without data: transaction control and migrations.
    void command(const char* sql) { check(PQexec(conn_.get(), sql), sql); }

    // Runs a statement from kStatements, preparing it first if this connection has not used it
    // yet. Throws BrokenConnection when the connection is lost and a plain StoreError when the
    // engine refuses the statement.
    Rows exec(const char* name, std::initializer_list<Param> params) {
        if (!prepared_.count(name)) {
            check(PQprepare(conn_.get(), name, sqlOf(name), 0, nullptr), name);
            // Recorded only after check has passed, so a failed prepare is tried again on the next
            // call.
            prepared_.insert(name);
        }
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (const auto& p : params) {
            // These pointers stay valid because the parameter list lives until the caller's whole
            // expression has ended. The lengths matter only for the binary entries; libpq ignores
            // them for text and NULL.
            values.push_back(p.isNull ? nullptr : p.value.data());
            lengths.push_back(static_cast<int>(p.value.size()));
            formats.push_back(p.binary ? 1 : 0);
        }
        // The last 0 asks for results in text format, which Rows relies on for its numbers and
        // booleans.
        return check(PQexecPrepared(conn_.get(), name, static_cast<int>(values.size()), values.data(),
                                    lengths.data(), formats.data(), 0),
                     name);
    }

    // Leaves a failed or unfinished transaction; false when the connection is not reusable.
    bool settle() {
        if (broken()) return false;
        if (PQtransactionStatus(conn_.get()) == PQTRANS_IDLE) return true;
        // Reached when an exception left a transaction open. It must be ended before the
        // connection is pooled, or the next borrower's BEGIN would land inside the old
        // transaction.
        std::unique_ptr<PGresult, ClearResult> r(PQexec(conn_.get(), "ROLLBACK"));
        return PQresultStatus(r.get()) == PGRES_COMMAND_OK && PQtransactionStatus(conn_.get()) == PQTRANS_IDLE;
    }

private:
    // Takes ownership before looking at the status, so the result is freed on the throwing paths
    // too. A null result reports a fatal error status and ends in a throw. The message is copied
    // before the connection can be closed.
    Rows check(PGresult* raw, const char* what) {
        Rows rows(raw);
        auto status = PQresultStatus(raw);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return rows;
        std::string message = std::string(what) + ": " + PQerrorMessage(conn_.get());
        if (broken()) throw BrokenConnection(message);
        throw StoreError(message);
    }

    struct Finish {
        void operator()(PGconn* c) const { PQfinish(c); }
    };
    std::unique_ptr<PGconn, Finish> conn_;
    // Prepared statements belong to the database session, so this set lives and dies with the
    // connection; a replacement starts empty and prepares again.
    std::set<std::string> prepared_;
};

// A connection taken from the pool; back to it (or closed, when it broke) on scope exit.
class PostgresStore::Lease {
public:
    Lease(PostgresStore& store, std::unique_ptr<Connection> connection)
        : store_(&store), connection_(std::move(connection)) {}
    // The source forgets its store, so that only one of the two leases gives the connection back.
    // Otherwise open_ would be lowered for a connection still in use.
    Lease(Lease&& other) noexcept : store_(other.store_), connection_(std::move(other.connection_)) {
        other.store_ = nullptr;
    }
    Lease& operator=(Lease&&) = delete;
    // Also runs when work throws, and giveBack then rolls back whatever was left open.
    ~Lease() {
        if (store_ != nullptr) store_->giveBack(std::move(connection_));
    }
    Connection* operator->() { return connection_.get(); }
    Connection& operator*() { return *connection_; }

private:
    PostgresStore* store_;
    std::unique_ptr<Connection> connection_;
};

// Searching backwards from position 0 can match only at the start, so this is a prefix test. Both
// spellings of the scheme are accepted, in lower case only.
bool PostgresStore::isAddress(const std::string& text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

int PostgresStore::latestSchemaVersion() { return static_cast<int>(kMigrations.size()); }

// A pool size below 1 is raised to 1, since checkout could otherwise never open a connection and
// would always time out. Migration runs here, so a store that cannot be reached or upgraded fails
// construction.
PostgresStore::PostgresStore(const std::string& address, Options options)
    : address_(address), options_(options) {
    if (options_.poolSize < 1) options_.poolSize = 1;
    migrate();
}

PostgresStore::~PostgresStore() = default;

// Hands out an idle connection, or reserves a place for a new one while fewer than poolSize are
// open. open_ counts idle and lent connections together. With a pool of 8, all of them lent, the
// ninth caller waits for giveBack until the checkout time-out and then throws.
PostgresStore::Lease PostgresStore::checkout() {
    std::unique_lock lock(mutex_);
    // Fixed once, so wake-ups that find nothing free do not extend the wait.
    auto deadline = std::chrono::steady_clock::now() + options_.checkoutTimeout;
    while (idle_.empty() && open_ >= options_.poolSize) {
        // The condition is tested again after a time-out, because a connection may have come back
        // at that very moment.
        if (freed_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
            open_ >= options_.poolSize) {
            throw StoreError("no store connection free within " + std::to_string(options_.checkoutTimeout.count()) +
                             " ms (pool of " + std::to_string(options_.poolSize) + ")");
        }
    }
    std::unique_ptr<Connection> connection;
    if (!idle_.empty()) {
        connection = std::move(idle_.back());
        idle_.pop_back();
    } else {
        // The place is reserved under the lock before the connection exists, so callers arriving
        // together cannot open more than the pool allows.
        ++open_;
    }
    // Released before the health check and the connect, which may take seconds; other callers can
    // take or return connections meanwhile. giveBack below also needs the mutex free.
    lock.unlock();
    try {
        // A stale idle connection is replaced within the place it already holds, so open_ stays as
        // it is.
        if (!connection || !connection->healthy()) connection = std::make_unique<Connection>(address_);
    } catch (...) {
        // Gives the reserved place back and wakes a waiter. Without it each failed connect would
        // shrink the pool for good.
        giveBack(nullptr);
        throw;
    }
    return Lease(*this, std::move(connection));
}

void PostgresStore::giveBack(std::unique_ptr<Connection> connection) {
    // Done outside the lock, since settle may need a round trip for its ROLLBACK. A connection
    // that cannot be settled is closed here and counted off below.
    if (connection && !connection->settle()) connection.reset();
    {
        std::lock_guard lock(mutex_);
        if (connection) {
            idle_.push_back(std::move(connection));
        } else {
            --open_;  // a new one is made when next needed
        }
    }
    freed_.notify_one();
}

// Runs work between BEGIN and COMMIT, or ROLLBACK when work sets keep to false. A connection lost
// before the commit is sent means that nothing was kept, so the work runs once more on another
// connection. Work may therefore run twice and must not leave effects outside the database. Other
// errors leave at once, and the lease rolls back.
template <class Fn>
auto PostgresStore::transact(Fn&& work) {
    for (int attempt = 0;; ++attempt) {
        // Outside the try block: a failure to get a connection goes straight to the caller and is
        // not retried.
        auto lease = checkout();
        bool committing = false;
        try {
            lease->command("BEGIN");
            bool keep = true;
            if constexpr (std::is_void_v<decltype(work(*lease, keep))>) {
                work(*lease, keep);
                // Set before the command is sent. From here on a lost connection no longer proves
                // that the transaction was rolled back.
                committing = true;
                lease->command(keep ? "COMMIT" : "ROLLBACK");
                return;
            } else {
                auto result = work(*lease, keep);
                committing = true;
                lease->command(keep ? "COMMIT" : "ROLLBACK");
                return result;
            }
        } catch (const BrokenConnection& e) {
            // Running the work again could apply it twice, so the caller is told that the outcome
            // is unknown. It is thrown as a plain StoreError, not as a BrokenConnection.
            if (committing) throw StoreError(std::string("outcome of a commit unknown: ") + e.what());
            if (attempt > 0) throw;
        }
    }
}

// For single SELECT statements, which need no explicit transaction. Nothing is changed, so after a
// lost connection the work can be repeated once whatever point it had reached.
template <class Fn>
auto PostgresStore::read(Fn&& work) {
    for (int attempt = 0;; ++attempt) {
        auto lease = checkout();
        try {
            return work(*lease);
        } catch (const BrokenConnection&) {
            if (attempt > 0) throw;
        }
    }
}

// Brings the schema up to date in one transaction, so a failing step leaves the old version and
// tables in place. The advisory lock is held until the transaction ends: a second node starting
// meanwhile waits, then reads the new version and finds nothing to do.
void PostgresStore::migrate() {
    transact([](Connection& c, bool&) {
        c.command(kMigrationLock);
        c.command("CREATE TABLE IF NOT EXISTS ludo_schema (version INTEGER NOT NULL)");
        // Has to follow the CREATE TABLE, because preparing the statement already needs the table
        // to exist.
        auto rows = c.exec("schema_version", {});
        int current = 0;
        if (rows.size() == 0) {
            c.command("INSERT INTO ludo_schema (version) VALUES (0)");
        } else {
            current = static_cast<int>(rows.integer(0, 0));
        }
        // Tables changed by a newer server may not fit these statements, so an older server
        // refuses to start on them.
        if (current > latestSchemaVersion()) {
            throw StoreError("store schema version " + std::to_string(current) + " is newer than this server knows (" +
                             std::to_string(latestSchemaVersion()) + ")");
        }
        for (int v = current; v < latestSchemaVersion(); ++v) {
            // Entry v leads from version v to v + 1: an empty database starts at 0, runs entry 0
            // and is recorded as version 1. An entry holds several statements, which PQexec
            // accepts and a prepared statement would not.
            c.command(kMigrations[static_cast<std::size_t>(v)]);
            c.exec("set_schema_version", {std::int64_t{v + 1}});
        }
    });
}

int PostgresStore::schemaVersion() {
    return read([](Connection& c) {
        auto rows = c.exec("schema_version", {});
        return rows.size() > 0 ? static_cast<int>(rows.integer(0, 0)) : 0;
    });
}

// A conflict on any unique column (id, custom id, email or social id) inserts nothing and gives
// false, without saying which one was taken.
bool PostgresStore::insertAccount(const AccountRow& a) {
    return transact([&](Connection& c, bool&) {
        return c.exec("insert_account", {a.id, Param::orNull(a.customId), Param::orNull(a.email), a.passwordHash,
                                         Param::orNull(a.socialId), a.displayName, a.createdMs})
                   .affected() == 1;
    });
}

// The statement must be one of those built on LUDO_ACCOUNT_COLUMNS, as the fields are filled by
// position. Each of them filters on a unique column, so there is at most one row.
std::optional<AccountRow> PostgresStore::accountWhere(const char* statement, const std::string& value) {
    return read([&](Connection& c) -> std::optional<AccountRow> {
        auto rows = c.exec(statement, {value});
        if (rows.size() == 0) return std::nullopt;
        return AccountRow{rows.text(0, 0), rows.text(0, 1), rows.text(0, 2),   rows.text(0, 3),
                          rows.text(0, 4), rows.text(0, 5), rows.integer(0, 6)};
    });
}

std::optional<AccountRow> PostgresStore::accountById(const std::string& id) { return accountWhere("account_by_id", id); }
std::optional<AccountRow> PostgresStore::accountByCustomId(const std::string& customId) {
    return accountWhere("account_by_custom_id", customId);
}
std::optional<AccountRow> PostgresStore::accountByEmail(const std::string& email) {
    return accountWhere("account_by_email", email);
}
std::optional<AccountRow> PostgresStore::accountBySocialId(const std::string& socialId) {
    return accountWhere("account_by_social_id", socialId);
}

// An unknown id changes no row and is not reported. Even a single UPDATE goes through transact, so
// that a connection lost during the commit is not mistaken for one that can be retried.
void PostgresStore::setDisplayName(const std::string& id, const std::string& displayName) {
    transact([&](Connection& c, bool&) { c.exec("set_display_name", {displayName, id}); });
}

void PostgresStore::setPasswordHash(const std::string& id, const std::string& hash) {
    transact([&](Connection& c, bool&) { c.exec("set_password_hash", {hash, id}); });
}

// Moves the social id to this account. Any holder loses it first, since the column is unique and
// the second update would otherwise fail; one transaction keeps others from seeing it unowned. An
// empty id clears nothing in the first step, as none is stored empty, and unlinks this account in
// the second.
void PostgresStore::setSocialId(const std::string& id, const std::string& socialId) {
    transact([&](Connection& c, bool&) {
        c.exec("clear_social_id", {socialId});
        c.exec("set_social_id", {Param::orNull(socialId), id});
    });
}

// The same kind and hash again replaces the owner, application and expiry instead of failing.
void PostgresStore::insertToken(TokenKind kind, const std::string& hash, const TokenRow& row) {
    transact([&](Connection& c, bool&) {
        c.exec("insert_token",
               {static_cast<std::int64_t>(kind), hash, row.accountId, row.applicationId, row.expiresMs});
    });
}

// Expiry is not judged here: a row past its time is still returned until it is deleted, with
// expiresMs for the caller to compare.
std::optional<TokenRow> PostgresStore::token(TokenKind kind, const std::string& hash) {
    return read([&](Connection& c) -> std::optional<TokenRow> {
        auto rows = c.exec("token", {static_cast<std::int64_t>(kind), hash});
        if (rows.size() == 0) return std::nullopt;
        return TokenRow{rows.text(0, 0), rows.text(0, 1), rows.integer(0, 2)};
    });
}

std::optional<TokenRow> PostgresStore::takeToken(TokenKind kind, const std::string& hash) {
    // One DELETE ... RETURNING: of two nodes taking the same token at once, only one gets it.
    return transact([&](Connection& c, bool&) -> std::optional<TokenRow> {
        auto rows = c.exec("take_token", {static_cast<std::int64_t>(kind), hash});
        // No row means the token never existed, was deleted or has already been taken; the caller
        // cannot tell which.
        if (rows.size() == 0) return std::nullopt;
        return TokenRow{rows.text(0, 0), rows.text(0, 1), rows.integer(0, 2)};
    });
}

void PostgresStore::deleteTokensOf(TokenKind kind, const std::string& accountId) {
    transact([&](Connection& c, bool&) { c.exec("delete_tokens_of", {static_cast<std::int64_t>(kind), accountId}); });
}

// The bound is inclusive: a token with expiresMs 1000 is deleted when nowMs is 1000.
void PostgresStore::deleteExpiredTokens(std::int64_t nowMs) {
    transact([&](Connection& c, bool&) { c.exec("delete_expired_tokens", {nowMs}); });
}

// An account without entries gives an empty map, just as an unknown account does.
std::map<std::string, RecordEntryRow> PostgresStore::record(const std::string& accountId) {
    return read([&](Connection& c) {
        auto rows = c.exec("record", {accountId});
        std::map<std::string, RecordEntryRow> out;
        for (int r = 0; r < rows.size(); ++r) {
            out[rows.text(r, 0)] = RecordEntryRow{rows.text(r, 1), rows.integer(r, 2), rows.boolean(r, 3)};
        }
        return out;
    });
}

// Writes all the changes or none. With maxKeys 3 and two keys stored, changing one of them and
// adding two makes four, so everything is rolled back and the result is false.
bool PostgresStore::applyRecordChanges(const std::string& accountId, const std::vector<RecordChange>& changes,
                                       bool isPublic, std::int64_t nowMs, std::size_t maxKeys) {
    return transact([&](Connection& c, bool& keep) {
        c.exec("lock_record", {accountId});
        for (const auto& change : changes) {
            // Only the keys written here take the new visibility and time; the account's other
            // entries keep theirs.
            c.exec("upsert_record", {accountId, change.key, change.value, nowMs, std::int64_t{isPublic ? 1 : 0}});
        }
        // Counted after the writes, because only then is it known which changes were new keys and
        // which replaced old ones.
        auto count = c.exec("count_record", {accountId});
        keep = static_cast<std::size_t>(count.integer(0, 0)) <= maxKeys;  // over the bound: rolled back
        return keep;
    });
}

// Stores one direction only, from accountId to friendId. False means that the pair was already
// there.
bool PostgresStore::addFriend(const std::string& accountId, const std::string& friendId) {
    return transact([&](Connection& c, bool&) { return c.exec("add_friend", {accountId, friendId}).affected() == 1; });
}

bool PostgresStore::removeFriend(const std::string& accountId, const std::string& friendId) {
    return transact(
        [&](Connection& c, bool&) { return c.exec("remove_friend", {accountId, friendId}).affected() > 0; });
}

// Ordered by seq, which grows with each insert, so friends come in the order they were added; one
// removed and added again moves to the end.
std::vector<std::string> PostgresStore::friends(const std::string& accountId) {
    return read([&](Connection& c) {
        auto rows = c.exec("friends", {accountId});
        std::vector<std::string> out;
        for (int r = 0; r < rows.size(); ++r) out.push_back(rows.text(r, 0));
        return out;
    });
}

// RETURNING gives the id the engine assigned in the same statement, so no second query is needed
// to find it.
std::int64_t PostgresStore::addNews(const std::string& title, const std::string& body, std::int64_t timestampMs) {
    return transact(
        [&](Connection& c, bool&) { return c.exec("add_news", {title, body, timestampMs}).integer(0, 0); });
}

// Newest first; entries with the same timestamp are ordered by id, the later one first, so the
// order is stable between calls.
std::vector<NewsRow> PostgresStore::news(std::size_t limit) {
    return read([&](Connection& c) {
        auto rows = c.exec("news", {static_cast<std::int64_t>(limit)});
        std::vector<NewsRow> out;
        for (int r = 0; r < rows.size(); ++r) {
            out.push_back(NewsRow{rows.integer(r, 0), rows.text(r, 1), rows.text(r, 2), rows.integer(r, 3)});
        }
        return out;
    });
}

}  // namespace ludo::store
