// SQLite implementation of the store.
#include "server/store/SqliteStore.h"

#include <sqlite3.h>

#include <array>
#include <map>
#include <string_view>

namespace ludo::store {
namespace {

// Each entry moves the schema one version up; never edit a released entry, append a new one.
constexpr std::array kMigrations{
    R"sql(
    CREATE TABLE accounts (
        id TEXT PRIMARY KEY,
        custom_id TEXT UNIQUE,
        email TEXT UNIQUE,
        password_hash TEXT NOT NULL DEFAULT '',
        social_id TEXT UNIQUE,
        display_name TEXT NOT NULL DEFAULT '',
        created_ms INTEGER NOT NULL
    );
    CREATE TABLE tokens (
        kind INTEGER NOT NULL,
        hash TEXT NOT NULL,
        account_id TEXT NOT NULL,
        application_id TEXT NOT NULL DEFAULT '',
        expires_ms INTEGER NOT NULL,
        PRIMARY KEY (kind, hash)
    );
    CREATE INDEX tokens_by_account ON tokens (kind, account_id);
    CREATE INDEX tokens_by_expiry ON tokens (expires_ms);
    CREATE TABLE records (
        account_id TEXT NOT NULL,
        key TEXT NOT NULL,
        value TEXT NOT NULL,
        updated_ms INTEGER NOT NULL,
        is_public INTEGER NOT NULL,
        PRIMARY KEY (account_id, key)
    );
    CREATE TABLE friends (
        account_id TEXT NOT NULL,
        friend_id TEXT NOT NULL,
        seq INTEGER PRIMARY KEY AUTOINCREMENT,
        UNIQUE (account_id, friend_id)
    );
    CREATE TABLE news (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        title TEXT NOT NULL,
        body TEXT NOT NULL,
        timestamp_ms INTEGER NOT NULL
    );
    CREATE INDEX news_by_time ON news (timestamp_ms);
    )sql",
};

// An empty text is stored as NULL in the unique columns, so many accounts may lack one.
bool isEmpty(const std::string& s) { return s.empty(); }

}  // namespace

// Defined here because the header only forward-declares sqlite3. sqlite3_close_v2 defers the real
// close while a statement is still unfinalised, instead of refusing.
void SqliteStore::CloseDb::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

// The prepared statements of one connection, by their SQL text, kept while it is open: the same
// few statements serve every login, match and record, and preparing one costs more than most of
// the queries it runs. Used only under the connection's own lock.
class SqliteStore::Statements {
public:
    struct Kept {
        // Owned by the cache; a borrower resets it but must not finalize it.
        sqlite3_stmt* stmt;
        bool lent;
    };

    explicit Statements(sqlite3* db) : db_(db) {}
    ~Statements() {
        for (auto& [sql, kept] : kept_) sqlite3_finalize(kept.stmt);
    }
    Statements(const Statements&) = delete;
    Statements& operator=(const Statements&) = delete;

    sqlite3* db() const { return db_; }

    // The kept statement of this text, lent out until given back; none when it is already out
    // (the same text twice at once), and the caller prepares one of its own.
    Kept* lend(const char* sql) {
        auto it = kept_.find(std::string_view(sql));
        // prepare runs before emplace, so a statement that fails to compile leaves no entry
        // behind. The map keeps its own copy of the text, and the transparent comparator lets find
        // work without building a string.
        if (it == kept_.end()) it = kept_.emplace(sql, Kept{prepare(sql), false}).first;
        if (it->second.lent) return nullptr;
        it->second.lent = true;
        // Map nodes do not move when others are inserted, so this pointer stays valid while more
        // statements join the cache.
        return &it->second;
    }
    // Back from a borrower: reset, so it holds no read and no bound values.
    static void giveBack(Kept& kept) {
        // The reset must come first: SQLite refuses new bindings on a statement that is still
        // running. Its return code only repeats an error the last step already reported.
        sqlite3_reset(kept.stmt);
        sqlite3_clear_bindings(kept.stmt);
        kept.lent = false;
    }
    // Compiles only the first statement in the text, which is why multi-statement scripts go
    // through exec instead. The caller owns the result.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw StoreError(std::string("prepare failed: ") + sqlite3_errmsg(db_));
        }
        return stmt;
    }

private:
    sqlite3* db_;
    std::map<std::string, Kept, std::less<>> kept_;
};

// A prepared statement of the connection's cache, reset and given back on scope exit. Binds by
// position starting at 1.
class SqliteStore::Statement {
public:
    // kept_ is null when the same text is already lent out; then stmt_ is a private copy, and the
    // destructor finalizes it rather than giving it back. The Statement must not outlive the cache
    // or the lock that guards it.
    Statement(Statements& cache, const char* sql) : db_(cache.db()), kept_(cache.lend(sql)) {
        stmt_ = kept_ ? kept_->stmt : cache.prepare(sql);
    }
    ~Statement() {
        if (kept_)
            Statements::giveBack(*kept_);
        else
            sqlite3_finalize(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the string may be a
        // temporary. The explicit length keeps embedded zero bytes.
        check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindOrNull(int index, const std::string& text) {
        if (isEmpty(text)) {
            check(sqlite3_bind_null(stmt_, index));
            return *this;
        }
        return bind(index, text);
    }
    Statement& bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    // True while a row is available.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        lastCode_ = rc;
        // The low byte holds the primary code. An extended code such as 2067 (a unique violation)
        // gives 2067 & 0xff = 19, which is SQLITE_CONSTRAINT, so both forms are recognised.
        if ((rc & 0xff) == SQLITE_CONSTRAINT) throw ConstraintError(std::string("constraint failed: ") + sqlite3_errmsg(db_));
        throw StoreError(std::string("step failed: ") + sqlite3_errmsg(db_));
    }
    // Steps to the end and discards rows; a failure leaves through the exceptions of step.
    void run() {
        while (step()) {
        }
    }
    // For running the same statement again within one scope. Binding after a step without this
    // reset fails with SQLITE_MISUSE.
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // NULL reads back as an empty string, the reverse of bindOrNull. The text is fetched before
    // its byte count, because the fetch may convert the value and change its length. The copy
    // outlives the next step.
    std::string text(int column) const {
        const auto* p = sqlite3_column_text(stmt_, column);
        if (p == nullptr) return {};
        return std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

    // A unique key already taken. Callers that expect it (an insert that may collide) catch it
    // by name; anywhere else it is a store failure like any other, so the guards see it.
    struct ConstraintError : StoreError {
        using StoreError::StoreError;
    };

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw StoreError(std::string("bind failed: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    Statements::Kept* kept_;
    sqlite3_stmt* stmt_ = nullptr;
    int lastCode_ = 0;
};

namespace {

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error != nullptr ? error : "unknown error";
        // SQLite allocated the message, so it is copied and then freed before the throw.
        sqlite3_free(error);
        throw StoreError("sql failed: " + message);
    }
}

// Commits on commit(); rolls back if left without it (an exception on the way).
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start, so a competing writer is met here and not
    // halfway through the changes. If this throws, no destructor runs and there is nothing to roll
    // back.
    explicit Transaction(sqlite3* db) : db_(db) { exec(db_, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Calls SQLite directly and ignores the result, because a throw from a destructor during
        // unwinding would end the program.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        exec(db_, "COMMIT");
        // Set only after COMMIT succeeded, so a failed commit still reaches the rollback.
        done_ = true;
    }

private:
    sqlite3* db_;
    bool done_ = false;
};

}  // namespace

namespace {

// Opens one connection with the settings every connection of the store shares.
sqlite3* openConnection(const std::string& path) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the error text and must be
        // closed. The text is copied first because closing frees it; a null handle is harmless to
        // close.
        std::string reason = raw != nullptr ? sqlite3_errmsg(raw) : "out of memory";
        sqlite3_close_v2(raw);
        throw StoreError("cannot open store " + path + ": " + reason);
    }
    // A lock held by another connection is waited for up to 5000 ms before a call fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(raw, 5000);
    return raw;
}

}  // namespace

// One caller's place in the queue. It lives on the stack of write, so the queue's pointer is valid
// only until that caller sees done. The leader stores error before it sets done under the lock, so
// the owner can then read error without the lock.
struct SqliteStore::PendingWrite {
    const std::function<bool(sqlite3*)>* body = nullptr;
    std::exception_ptr error;
    bool done = false;  // guarded by queueMutex_
};

SqliteStore::SqliteStore(const std::string& path) {
    // The order matters: the journal mode cannot change inside a transaction, so it is set before
    // migrate, and the read connection opens only after the schema is complete. WAL mode is stored
    // in the file, so the second connection need not set it.
    db_.reset(openConnection(path));
    writeStatements_ = std::make_unique<Statements>(db_.get());
    exec(db_.get(), "PRAGMA journal_mode=WAL");
    // FULL syncs the log at every commit: an acknowledged write survives a crash or power loss.
    exec(db_.get(), "PRAGMA synchronous=FULL");
    exec(db_.get(), "PRAGMA foreign_keys=ON");
    migrate();
    // Both names give a database private to its connection; a second one would see none of the
    // tables. Reads then share the write connection and its mutex.
    if (path != ":memory:" && !path.empty()) {
        readDb_.reset(openConnection(path));
        exec(readDb_.get(), "PRAGMA foreign_keys=ON");
        readStatements_ = std::make_unique<Statements>(readDb_.get());
    }
}

// Placed here because destroying the unique_ptr members needs the full definition of Statements.
SqliteStore::~SqliteStore() = default;

// db must be one of the store's two connections. Without a read connection reader() returns db_,
// so the null readStatements_ is not touched.
SqliteStore::Statements& SqliteStore::statementsOf(sqlite3* db) {
    return db == db_.get() ? *writeStatements_ : *readStatements_;
}

// The text stays in the cache as long as the connection is open, so pass fixed texts, not ones
// built with values.
void SqliteStore::run(sqlite3* db, const char* sql) { Statement(statementsOf(db), sql).run(); }

// The version equals the number of migration entries, so appending one raises it by one.
int SqliteStore::latestSchemaVersion() { return static_cast<int>(kMigrations.size()); }

void SqliteStore::migrate() {
    std::lock_guard lock(writeMutex_);
    Statement version(statementsOf(db_.get()), "PRAGMA user_version");
    int current = version.step() ? static_cast<int>(version.integer(0)) : 0;
    // Refuses a database written by a newer build before changing anything in it.
    if (current > latestSchemaVersion()) {
        throw StoreError("store schema version " + std::to_string(current) +
                         " is newer than this server knows (" +
                         std::to_string(latestSchemaVersion()) + ")");
    }
    // Entry v moves the schema from version v to v + 1. A new file reports 0, so with one entry
    // the loop runs v = 0 and stores version 1; the next start finds 1 and does nothing.
    for (int v = current; v < latestSchemaVersion(); ++v) {
        Transaction tx(db_.get());
        exec(db_.get(), kMigrations[static_cast<std::size_t>(v)]);
        exec(db_.get(), ("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
        tx.commit();
    }
}

// body may run on another caller's thread, but what it captures by reference stays alive because
// its owner waits here. It must use the connection it is given and must not call write again: the
// nested call would wait for a leader that is waiting for it.
void SqliteStore::write(const std::function<bool(sqlite3*)>& body) {
    PendingWrite mine;
    mine.body = &body;
    std::unique_lock lock(queueMutex_);
    queue_.push_back(&mine);
    // While W1 commits, W2 and W3 queue up. When W1 finishes, both wake: W2, say, leads a batch of
    // both, and W3 waits again until its entry is done.
    queueChanged_.wait(lock, [&] { return mine.done || !leaderActive_; });
    if (!mine.done) {
        // Lead: everything queued so far (our own write included) shares this commit.
        leaderActive_ = true;
        std::vector<PendingWrite*> batch;
        // Leaves the queue empty, so writers that arrive during this commit gather for the next
        // one.
        batch.swap(queue_);
        // Released during the slow part, otherwise nobody could queue while the disk syncs.
        lock.unlock();
        commitBatch(batch);
        lock.lock();
        for (auto* w : batch) w->done = true;  // a follower may return (and free its entry) from here on
        leaderActive_ = false;
        lock.unlock();
        // Wakes everyone: the followers in this batch have to return, and one of the later
        // arrivals has to lead the next.
        queueChanged_.notify_all();
    }
    // Each writer gets its own failure on its own thread, whichever thread ran the body.
    if (mine.error) std::rethrow_exception(mine.error);
}

// Does not let a failure inside the transaction escape; it goes into the entries instead, so the
// leader can still mark them done. If A succeeds, B returns false and C throws, A alone is
// committed, B returns normally and C's caller gets the exception.
void SqliteStore::commitBatch(const std::vector<PendingWrite*>& batch) {
    // Only one leader runs at a time, but in-memory reads use this connection too and are kept out
    // by this lock.
    std::lock_guard lock(writeMutex_);
    sqlite3* db = db_.get();
    try {
        run(db, "BEGIN IMMEDIATE");
        for (auto* w : batch) {
            run(db, "SAVEPOINT one_write");
            bool keep = false;
            try {
                // Bodies run in queue order on one connection, so a later write sees what earlier
                // ones in the batch changed.
                keep = (*w->body)(db);
            } catch (...) {
                w->error = std::current_exception();
            }
            // Some failures (a full disk, an I/O error) end the whole transaction: then nothing
            // of this batch is committed and every writer hears so.
            if (sqlite3_get_autocommit(db) != 0) {
                throw StoreError(std::string("transaction aborted: ") + sqlite3_errmsg(db));
            }
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so the RELEASE is
            // needed in both cases.
            if (!keep || w->error) run(db, "ROLLBACK TO one_write");
            run(db, "RELEASE one_write");
        }
        run(db, "COMMIT");
    } catch (...) {
        // Skipped when SQLite has already ended the transaction. Otherwise the connection would
        // stay inside it and the next BEGIN would fail.
        if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        auto error = std::current_exception();
        for (auto* w : batch) {
            // A writer whose own body failed keeps that more exact error; the rest get the shared
            // one, even those whose body had succeeded.
            if (!w->error) w->error = error;
        }
    }
}

int SqliteStore::schemaVersion() {
    std::lock_guard lock(readMutex());
    Statement version(statementsOf(reader()), "PRAGMA user_version");
    return version.step() ? static_cast<int>(version.integer(0)) : 0;
}

// The unique constraints decide whether the account is new, with no lookup first, so two racing
// inserts cannot both succeed.
bool SqliteStore::insertAccount(const AccountRow& a) {
    bool inserted = false;
    write([&](sqlite3* db) {
        Statement s(statementsOf(db),
                    "INSERT INTO accounts (id, custom_id, email, password_hash, social_id, "
                    "display_name, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, a.id).bindOrNull(2, a.customId).bindOrNull(3, a.email).bind(4, a.passwordHash);
        s.bindOrNull(5, a.socialId).bind(6, a.displayName).bind(7, a.createdMs);
        try {
            s.run();
        } catch (const Statement::ConstraintError&) {
            // A constraint failure undoes just this INSERT and leaves the transaction open, so the
            // refusal does not disturb the rest of the batch.
            return false;
        }
        // Set before the commit, but if the commit fails write throws and this value is not
        // returned.
        inserted = true;
        return true;
    });
    return inserted;
}

// sql must select the seven account columns in the order read below and take one parameter. The
// lookups pass unique columns, so one step is enough.
std::optional<AccountRow> SqliteStore::accountWhere(const char* sql, const std::string& value) {
    std::lock_guard lock(readMutex());
    Statement s(statementsOf(reader()), sql);
    s.bind(1, value);
    if (!s.step()) return std::nullopt;
    AccountRow a;
    a.id = s.text(0);
    a.customId = s.text(1);
    a.email = s.text(2);
    a.passwordHash = s.text(3);
    a.socialId = s.text(4);
    a.displayName = s.text(5);
    a.createdMs = s.integer(6);
    return a;
}

#define LUDO_ACCOUNT_COLUMNS \
    "SELECT id, custom_id, email, password_hash, social_id, display_name, created_ms FROM accounts "

std::optional<AccountRow> SqliteStore::accountById(const std::string& id) {
    return accountWhere(LUDO_ACCOUNT_COLUMNS "WHERE id = ?", id);
}
std::optional<AccountRow> SqliteStore::accountByCustomId(const std::string& customId) {
    return accountWhere(LUDO_ACCOUNT_COLUMNS "WHERE custom_id = ?", customId);
}
std::optional<AccountRow> SqliteStore::accountByEmail(const std::string& email) {
    return accountWhere(LUDO_ACCOUNT_COLUMNS "WHERE email = ?", email);
}
std::optional<AccountRow> SqliteStore::accountBySocialId(const std::string& socialId) {
    return accountWhere(LUDO_ACCOUNT_COLUMNS "WHERE social_id = ?", socialId);
}
#undef LUDO_ACCOUNT_COLUMNS

// An unknown id matches no row and is not reported.
void SqliteStore::setDisplayName(const std::string& id, const std::string& displayName) {
    write([&](sqlite3* db) {
        Statement(statementsOf(db), "UPDATE accounts SET display_name = ? WHERE id = ?").bind(1, displayName).bind(2, id).run();
        return true;
    });
}

void SqliteStore::setPasswordHash(const std::string& id, const std::string& hash) {
    write([&](sqlite3* db) {
        Statement(statementsOf(db), "UPDATE accounts SET password_hash = ? WHERE id = ?").bind(1, hash).bind(2, id).run();
        return true;
    });
}

void SqliteStore::setSocialId(const std::string& id, const std::string& socialId) {
    write([&](sqlite3* db) {
        // Must come before the second update, or the unique constraint would reject an id another
        // account still holds. Both share one savepoint, so the move is not left half done. An
        // empty socialId matches nothing here and then stores NULL, which unlinks the account.
        Statement clear(statementsOf(db), "UPDATE accounts SET social_id = NULL WHERE social_id = ?");
        clear.bind(1, socialId).run();
        Statement set(statementsOf(db), "UPDATE accounts SET social_id = ? WHERE id = ?");
        set.bindOrNull(1, socialId).bind(2, id).run();
        return true;
    });
}

// A row with the same kind and hash is replaced. The kind is stored as its enum number (Session 0,
// Realtime 1, PasswordReset 2), so reordering the enum would change the meaning of stored rows.
void SqliteStore::insertToken(TokenKind kind, const std::string& hash, const TokenRow& row) {
    write([&](sqlite3* db) {
        Statement s(statementsOf(db),
                    "INSERT OR REPLACE INTO tokens (kind, hash, account_id, application_id, "
                    "expires_ms) VALUES (?, ?, ?, ?, ?)");
        s.bind(1, static_cast<std::int64_t>(kind)).bind(2, hash).bind(3, row.accountId);
        s.bind(4, row.applicationId).bind(5, row.expiresMs).run();
        return true;
    });
}

// Expiry is not checked here: a token past its time is returned until it is deleted, and expiresMs
// lets the caller decide.
std::optional<TokenRow> SqliteStore::token(TokenKind kind, const std::string& hash) {
    std::lock_guard lock(readMutex());
    Statement s(statementsOf(reader()),
                "SELECT account_id, application_id, expires_ms FROM tokens "
                "WHERE kind = ? AND hash = ?");
    s.bind(1, static_cast<std::int64_t>(kind)).bind(2, hash);
    if (!s.step()) return std::nullopt;
    return TokenRow{s.text(0), s.text(1), s.integer(2)};
}

std::optional<TokenRow> SqliteStore::takeToken(TokenKind kind, const std::string& hash) {
    // Read and delete in the write transaction, so two takers never both get the token.
    std::optional<TokenRow> taken;
    write([&](sqlite3* db) {
        Statement s(statementsOf(db),
                    "SELECT account_id, application_id, expires_ms FROM tokens "
                    "WHERE kind = ? AND hash = ?");
        s.bind(1, static_cast<std::int64_t>(kind)).bind(2, hash);
        // Nothing to take is not a failure: taken stays empty and there is no change to roll back.
        if (!s.step()) return true;
        // The fields are copied out before the row is deleted.
        TokenRow row{s.text(0), s.text(1), s.integer(2)};
        Statement del(statementsOf(db), "DELETE FROM tokens WHERE kind = ? AND hash = ?");
        del.bind(1, static_cast<std::int64_t>(kind)).bind(2, hash).run();
        taken = std::move(row);
        return true;
    });
    return taken;
}

void SqliteStore::deleteTokensOf(TokenKind kind, const std::string& accountId) {
    write([&](sqlite3* db) {
        Statement s(statementsOf(db), "DELETE FROM tokens WHERE kind = ? AND account_id = ?");
        s.bind(1, static_cast<std::int64_t>(kind)).bind(2, accountId).run();
        return true;
    });
}

void SqliteStore::deleteExpiredTokens(std::int64_t nowMs) {
    write([&](sqlite3* db) {
        // The bound is inclusive: with nowMs 1000, a token expiring at 1000 goes and one expiring
        // at 1001 stays.
        Statement(statementsOf(db), "DELETE FROM tokens WHERE expires_ms <= ?").bind(1, nowMs).run();
        return true;
    });
}

// An account without entries gives an empty map, the same as an unknown account.
std::map<std::string, RecordEntryRow> SqliteStore::record(const std::string& accountId) {
    std::lock_guard lock(readMutex());
    Statement s(statementsOf(reader()),
                "SELECT key, value, updated_ms, is_public FROM records WHERE account_id = ?");
    s.bind(1, accountId);
    std::map<std::string, RecordEntryRow> out;
    while (s.step()) {
        out[s.text(0)] = RecordEntryRow{s.text(1), s.integer(2), s.integer(3) != 0};
    }
    return out;
}

bool SqliteStore::applyRecordChanges(const std::string& accountId,
                                     const std::vector<RecordChange>& changes, bool isPublic,
                                     std::int64_t nowMs, std::size_t maxKeys) {
    bool applied = false;
    write([&](sqlite3* db) {
        Statement upsert(statementsOf(db),
                         "INSERT INTO records (account_id, key, value, updated_ms, is_public) "
                         "VALUES (?, ?, ?, ?, ?) ON CONFLICT (account_id, key) DO UPDATE SET "
                         "value = excluded.value, updated_ms = excluded.updated_ms, "
                         "is_public = excluded.is_public");
        for (const auto& change : changes) {
            // When changes names a key twice, the later value wins. Keys not named keep their
            // value, time and visibility.
            upsert.bind(1, accountId).bind(2, change.key).bind(3, change.value).bind(4, nowMs);
            upsert.bind(5, static_cast<std::int64_t>(isPublic ? 1 : 0)).run();
            upsert.reset();
        }
        Statement count(statementsOf(db), "SELECT COUNT(*) FROM records WHERE account_id = ?");
        count.bind(1, accountId);
        count.step();
        // Counting after the upserts means overwritten keys are not counted twice. With maxKeys 3
        // and keys a, b, c stored, changing a and b leaves 3 and passes; changing a and adding d
        // gives 4, so the change to a is undone as well.
        if (static_cast<std::size_t>(count.integer(0)) > maxKeys) return false;  // rolled back
        applied = true;
        return true;
    });
    return applied;
}

bool SqliteStore::addFriend(const std::string& accountId, const std::string& friendId) {
    bool added = false;
    write([&](sqlite3* db) {
        Statement s(statementsOf(db), "INSERT INTO friends (account_id, friend_id) VALUES (?, ?)");
        s.bind(1, accountId).bind(2, friendId);
        try {
            s.run();
        } catch (const Statement::ConstraintError&) {
            // The pair already exists; its row and its place in the order stay as they were.
            return false;
        }
        added = true;
        return true;
    });
    return added;
}

bool SqliteStore::removeFriend(const std::string& accountId, const std::string& friendId) {
    bool removed = false;
    write([&](sqlite3* db) {
        Statement s(statementsOf(db), "DELETE FROM friends WHERE account_id = ? AND friend_id = ?");
        s.bind(1, accountId).bind(2, friendId).run();
        // Counts the rows of the latest change on this connection, so it has to be read before
        // another write of the batch runs.
        removed = sqlite3_changes(db) > 0;
        return true;
    });
    return removed;
}

std::vector<std::string> SqliteStore::friends(const std::string& accountId) {
    std::lock_guard lock(readMutex());
    // seq grows with each insert, so a friend removed and added again moves to the end.
    Statement s(statementsOf(reader()), "SELECT friend_id FROM friends WHERE account_id = ? ORDER BY seq");
    s.bind(1, accountId);
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
}

std::int64_t SqliteStore::addNews(const std::string& title, const std::string& body,
                                  std::int64_t timestampMs) {
    std::int64_t id = 0;
    write([&](sqlite3* db) {
        Statement(statementsOf(db), "INSERT INTO news (title, body, timestamp_ms) VALUES (?, ?, ?)")
            .bind(1, title).bind(2, body).bind(3, timestampMs).run();
        // Belongs to the connection, so it is read inside the body, before another queued insert
        // can replace it.
        id = sqlite3_last_insert_rowid(db);
        return true;
    });
    return id;
}

std::vector<NewsRow> SqliteStore::news(std::size_t limit) {
    std::lock_guard lock(readMutex());
    // Items with the same timestamp are ordered by id, the later one first, so the order is stable
    // between calls.
    Statement s(statementsOf(reader()),
                "SELECT id, title, body, timestamp_ms FROM news "
                "ORDER BY timestamp_ms DESC, id DESC LIMIT ?");
    // A limit of 0 gives no rows. A value too large for int64 turns negative, which SQLite treats
    // as no limit.
    s.bind(1, static_cast<std::int64_t>(limit));
    std::vector<NewsRow> out;
    while (s.step()) out.push_back(NewsRow{s.integer(0), s.text(1), s.text(2), s.integer(3)});
    return out;
}

}  // namespace ludo::store
