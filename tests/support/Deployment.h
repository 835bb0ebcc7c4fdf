// Several nodes of one deployment for the network tests: one PostgreSQL, usually one Redis,
// and ludo-server processes on both, each with its own node id. The engines are stopped and
// their folders removed when the object goes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/EngineServers.h"
#include "tests/support/ServerProcess.h"

namespace ludo::nettest {

class Deployment {
public:
    struct Options {
        int nodes = 2;
        // The nodes share rooms, presence and messages over one Redis; without it they share
        // only the database.
        bool bus = true;
        // Off makes PostgreSQL skip flushes: on only where a test is about what survives a crash.
        bool fsync = false;
        // More flags of every node.
        std::vector<std::string> nodeArgs{};
    };

    explicit Deployment(Options options);

    // Why these engines cannot run here (binaries missing), or nothing: the test skips with it.
    static std::optional<std::string> unavailable(bool bus = true);

    // Starts the engines, makes the database and starts every node; false with error().
    bool start();
    const std::string& error() const { return error_; }

    ServerProcess& node(int n) { return *nodes_.at(static_cast<std::size_t>(n)); }
    int nodes() const { return static_cast<int>(nodes_.size()); }
    std::vector<std::string> addresses() const;

    // The database's address, as --store takes it.
    const std::string& store() const { return store_; }
    testsupport::PostgresServer& postgres() { return postgres_; }
    testsupport::RedisServer& redis() { return redis_; }

private:
    Options options_;
    testsupport::PostgresServer postgres_;
    testsupport::RedisServer redis_;
    std::string store_;
    std::vector<std::unique_ptr<ServerProcess>> nodes_;
    std::string error_;
};

}  // namespace ludo::nettest
