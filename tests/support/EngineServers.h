// Real database engines for tests: a PostgreSQL cluster made with initdb in a temporary folder
// and served on a unix socket there, and a redis-server on a unix socket in another. Each is
// started bounded in time and stopped (its folder removed) when the object goes. When the
// engine is not installed, start() fails and unavailable() says so, for a clear skip.
//
// PostgreSQL refuses to run as root: when the tests run as root (as CI does), the cluster
// folder is handed to the Debian "postgres" user and the server runs as that user.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/ChildProcess.h"

namespace ludo::testsupport {

class PostgresServer {
public:
    struct Options {
        // Off makes the engine skip flushes to disk: for tests of the store's logic only,
        // never for a test of what survives a crash of the engine itself.
        bool fsync = true;
        std::chrono::seconds startBound{60};
    };
    PostgresServer();
    explicit PostgresServer(Options options);
    ~PostgresServer();

    // Why the engine cannot run here (binaries missing), or nothing.
    static std::optional<std::string> unavailable();

    bool start();            // false with the reason (and the engine's log) in error()
    const std::string& error() const { return error_; }

    // Connection address of a database on this server, as --store takes it.
    std::string uri(const std::string& database = "postgres") const;
    // Creates an empty database and returns its address; empty (with error()) on failure.
    std::string createDatabase(const std::string& name);
    // Ends every client connection, as an engine restart or a proxy failure would.
    // The number of connections ended, or -1 on failure.
    int terminateClients();
    // Runs one SQL text on a database, returning the first column of the first row ("" when
    // none); nothing on failure, with error().
    std::optional<std::string> query(const std::string& database, const std::string& sql);

    void stop();

private:
    Options options_;
    std::string dir_;
    std::string error_;
    ChildProcess server_;
};

class RedisServer {
public:
    RedisServer();
    ~RedisServer();

    static std::optional<std::string> unavailable();

    bool start(std::chrono::seconds bound = std::chrono::seconds(30));
    const std::string& error() const { return error_; }

    // As --bus takes it: redis:// with an empty host and the socket path.
    std::string uri() const;
    const std::string& socketPath() const { return socket_; }

    // Stops it abruptly (SIGKILL), as a crash of the engine would; start() brings it back empty.
    void kill9() { server_.kill9(); }
    void stop();

private:
    std::string dir_;
    std::string socket_;
    std::string error_;
    ChildProcess server_;
};

}  // namespace ludo::testsupport
