// Starting and stopping the engines of the tests.
#include "tests/support/EngineServers.h"

#include <hiredis/hiredis.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace ludo::testsupport {
namespace {

namespace fs = std::filesystem;

// Runs throwaway PostgreSQL and Redis servers, each reached through a unix socket in its own
// temporary folder. Both start() methods follow the same path: check that the engine can run, make
// the folder, launch the child, then poll until it answers, its process ends or the time is up.
// dir_ ties the steps together, since the log and socket lie under it and an empty dir_ means
// there is no folder to remove. stop() ends the process before it deletes the folder.
std::string postgresBin() {
    const char* dir = std::getenv("LUDO_POSTGRES_BIN");
    return dir != nullptr ? dir : "/usr/lib/postgresql/15/bin";
}

constexpr const char* kRedisBinary = "/usr/bin/redis-server";
constexpr const char* kPostgresUser = "postgres";
// The socket lives in a private folder, so the port only names its file.
constexpr int kPostgresPort = 5432;

// mkdtemp replaces the six X characters in place, so it needs a writable string. The prefix
// "ludo-pg" gives a folder such as /tmp/ludo-pg.a1B2c3; an empty result means failure.
std::string makeTempDir(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + ".XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    return made != nullptr ? std::string(made) : std::string();
}

void removeDir(const std::string& dir) {
    if (dir.empty()) return;
    // With an error code, a failed removal is not thrown, which matters because the destructors
    // come through here.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// These deleters let unique_ptr release libpq's handles on every return path of query().
struct PgFinish {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgClear {
    void operator()(PGresult* r) const { PQclear(r); }
};

}  // namespace

PostgresServer::PostgresServer() : PostgresServer(Options{}) {}
PostgresServer::PostgresServer(Options options) : options_(options) {}
PostgresServer::~PostgresServer() { stop(); }

std::optional<std::string> PostgresServer::unavailable() {
    for (const char* tool : {"initdb", "postgres"}) {
        auto path = postgresBin() + "/" + tool;
        if (::access(path.c_str(), X_OK) != 0)
            return "PostgreSQL server not installed (" + path + " missing; scripts/install-deps installs it)";
    }
    // Only root needs the other account; any other user runs the engine as itself.
    if (::geteuid() == 0 && !ChildProcess::userIds(kPostgresUser))
        return "running as root and there is no postgres user to run PostgreSQL as";
    return std::nullopt;
}

bool PostgresServer::start() {
    if (auto why = unavailable()) {
        error_ = *why;
        return false;
    }
    dir_ = makeTempDir("ludo-pg");
    if (dir_.empty()) {
        error_ = "cannot make a temporary folder";
        return false;
    }
    // Empty means no change of user, for initdb and the server alike. Both must run as the same
    // account, because PostgreSQL insists on owning its data folder.
    const std::string user = ::geteuid() == 0 ? kPostgresUser : "";
    if (!user.empty()) {
        // The optional can be read unchecked: unavailable() has just found this user for the root
        // case.
        auto ids = ChildProcess::userIds(user);
        if (::chown(dir_.c_str(), ids->uid, ids->gid) != 0) {
            error_ = "cannot give " + dir_ + " to the postgres user";
            return false;
        }
    }
    ::chmod(dir_.c_str(), 0700);
    // The log lies in the folder that stop() removes, so the failure paths copy its text into
    // error_.
    const std::string log = dir_ + "/engine.log";
    int rc = ChildProcess::run({postgresBin() + "/initdb", "-D", dir_ + "/data", "-A", "trust", "-U", "ludo",
                                "-E", "UTF8", "--locale=C", "--no-sync", "--no-instructions"},
                               {.logPath = log, .runAs = user}, options_.startBound);
    if (rc != 0) {
        error_ = "initdb failed (" + std::to_string(rc) + "):\n" + readFile(log);
        return false;
    }
    // With listen_addresses empty there is no TCP port, and -k puts the socket into dir_. Several
    // servers can therefore use port 5432 at once, each in its own folder.
    std::vector<std::string> args{postgresBin() + "/postgres", "-D", dir_ + "/data", "-k", dir_,
                                  "-p", std::to_string(kPostgresPort), "-c", "listen_addresses=",
                                  "-c", "max_connections=200", "-c", "shared_buffers=32MB"};
    if (!options_.fsync) {
        for (const char* o : {"fsync=off", "full_page_writes=off"}) {
            args.push_back("-c");
            args.push_back(o);
        }
    }
    if (!server_.start(args, {.logPath = log, .runAs = user})) {
        error_ = server_.error();
        return false;
    }
    const std::string address = uri();
    auto deadline = std::chrono::steady_clock::now() + options_.startBound;
    while (std::chrono::steady_clock::now() < deadline) {
        // PQping asks only whether the server accepts connections, so it can be repeated while the
        // engine is still starting.
        if (PQping(address.c_str()) == PQPING_OK) return true;
        // A server that has already exited will not answer any more, so there is no point in
        // waiting out the bound.
        if (!server_.running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "PostgreSQL did not accept connections in time:\n" + readFile(log);
    return false;
}

std::string PostgresServer::uri(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + dir_ + "&port=" + std::to_string(kPostgresPort) + "&user=ludo";
}

// Each call opens and closes its own connection, so session settings and open transactions do not
// carry over to the next. An empty string can mean a command without rows, a result with none, or
// a first value that is empty or NULL; only nullopt means failure.
std::optional<std::string> PostgresServer::query(const std::string& database, const std::string& sql) {
    std::unique_ptr<PGconn, PgFinish> conn(PQconnectdb(uri(database).c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        error_ = PQerrorMessage(conn.get());
        return std::nullopt;
    }
    std::unique_ptr<PGresult, PgClear> result(PQexec(conn.get(), sql.c_str()));
    auto status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        error_ = PQerrorMessage(conn.get());
        return std::nullopt;
    }
    if (status == PGRES_TUPLES_OK && PQntuples(result.get()) > 0) return std::string(PQgetvalue(result.get(), 0, 0));
    return std::string();
}

// CREATE DATABASE needs a connection to a database that already exists, hence "postgres".
std::string PostgresServer::createDatabase(const std::string& name) {
    // The name is the test's own, never outside input; quoted as an identifier all the same.
    if (!query("postgres", "CREATE DATABASE \"" + name + "\"")) return {};
    return uri(name);
}

// The query leaves out its own backend, which would otherwise end itself before returning the
// count.
int PostgresServer::terminateClients() {
    auto n = query("postgres",
                   "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                   "WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()");
    return n ? std::atoi(n->c_str()) : -1;
}

void PostgresServer::stop() {
    // SIGINT is the engine's fast shutdown: clients are ended, nothing waits for them.
    server_.stop(SIGINT, std::chrono::seconds(15));
    // Comes after the server has been stopped, as the engine keeps its data and socket in there.
    // Clearing dir_ makes a second stop() remove nothing.
    removeDir(dir_);
    dir_.clear();
}

RedisServer::RedisServer() = default;
RedisServer::~RedisServer() { stop(); }

std::optional<std::string> RedisServer::unavailable() {
    if (::access(kRedisBinary, X_OK) != 0)
        return std::string("redis-server not installed (") + kRedisBinary + " missing; scripts/install-deps installs it)";
    return std::nullopt;
}

bool RedisServer::start(std::chrono::seconds bound) {
    if (auto why = unavailable()) {
        error_ = *why;
        return false;
    }
    // After kill9() the folder is still there and is used again, so uri() stays the same and
    // clients can reconnect to the restarted engine. After stop() a new folder and socket path are
    // made.
    if (dir_.empty()) {
        dir_ = makeTempDir("ludo-redis");
        if (dir_.empty()) {
            error_ = "cannot make a temporary folder";
            return false;
        }
        socket_ = dir_ + "/redis.sock";
    }
    const std::string log = dir_ + "/engine.log";
    // Port 0 turns TCP off. With snapshots and the append-only file both off, nothing is reloaded
    // on a restart. Staying in the foreground keeps the engine the direct child that server_
    // watches.
    if (!server_.start({kRedisBinary, "--port", "0", "--unixsocket", socket_, "--unixsocketperm", "700", "--save", "",
                        "--appendonly", "no", "--dir", dir_, "--daemonize", "no", "--maxclients", "10000"},
                       {.logPath = log})) {
        error_ = server_.error();
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        timeval timeout{1, 0};
        redisContext* c = redisConnectUnixWithTimeout(socket_.c_str(), timeout);
        if (c != nullptr && c->err == 0) {
            auto* reply = static_cast<redisReply*>(redisCommand(c, "PING"));
            // A connection alone is not enough: PING must bring a status reply. An error reply or
            // none counts as not ready, and the loop tries again with a new connection.
            bool ok = reply != nullptr && reply->type == REDIS_REPLY_STATUS;
            if (reply != nullptr) freeReplyObject(reply);
            redisFree(c);
            if (ok) return true;
        } else if (c != nullptr) {
            redisFree(c);
        }
        if (!server_.running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "redis-server did not answer in time:\n" + readFile(log);
    return false;
}

std::string RedisServer::uri() const { return "redis://" + socket_; }

void RedisServer::stop() {
    server_.stop(SIGTERM, std::chrono::seconds(10));
    removeDir(dir_);
    dir_.clear();
}

}  // namespace ludo::testsupport
