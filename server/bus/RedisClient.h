// A small layer over hiredis's blocking API: the bus address, one connection with time-outs,
// replies as plain values, server-side scripts run by their digest (loaded again when the
// engine forgot them), and a pool of connections for callers on several threads.
//
// Blocking rather than hiredis's async API: the packaged hiredis brings event-loop adapters
// for other loops but none for Asio, and a command on a local engine answers in tens of
// microseconds, so a caller's thread may wait for it as it waits for the room lock. Pushed
// messages are read by a connection of their own on a dedicated thread (BusSubscriber).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;

namespace ludo::bus {

// The engine cannot be reached or the connection broke: what was sent may or may not have run.
class BusError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "redis://host:port[/db]", "redis://:password@host:port", or "redis:///path/to/socket" (an
// empty host names a unix socket).
struct BusAddress {
    std::string host;
    int port = 6379;
    std::string socketPath;
    int database = 0;
    std::string password;  // never logged
};
std::optional<BusAddress> parseBusAddress(const std::string& text);

struct Reply {
    enum class Type { Nil, Integer, Text, Status, Error, Array };
    Type type = Type::Nil;
    long long integer = 0;
    std::string text;  // Text, Status and Error
    std::vector<Reply> elements;

    bool isError() const { return type == Type::Error; }
};

class Connection {
public:
    Connection(const BusAddress& address, std::chrono::milliseconds timeout);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // One command; an error reply is a Reply, a broken connection a BusError.
    Reply command(const std::vector<std::string>& args);
    // Several commands written at once, their replies read in the same order: one round trip
    // for all of them. The engine runs one connection's commands in the order they came.
    std::vector<Reply> pipeline(const std::vector<std::vector<std::string>>& commands);
    // The next message pushed to a subscribed connection; nothing when none came in the wait.
    std::optional<Reply> nextPushed(std::chrono::milliseconds wait);
    void setTimeout(std::chrono::milliseconds timeout);
    bool broken() const { return broken_; }

private:
    struct Free {
        void operator()(redisContext* c) const;
    };
    std::unique_ptr<redisContext, Free> context_;
    bool broken_ = false;
};

// A Lua script the engine runs atomically. Sent once by text, then by digest.
class Script {
public:
    explicit Script(std::string source);
    Reply run(Connection& connection, const std::vector<std::string>& args) const;
    // The command that runs it by its digest, for a pipeline (the digest is learnt first over
    // this connection when it is not known yet).
    std::vector<std::string> command(Connection& connection, const std::vector<std::string>& args) const;
    // The answer to that command, or, when the engine had forgotten the script, the answer to
    // running its text now.
    Reply settle(Connection& connection, const std::vector<std::string>& args, Reply reply) const;

private:
    std::string digest(Connection& connection) const;

    std::string source_;
    mutable std::mutex mutex_;
    mutable std::string digest_;
};

// Connections for callers on many threads, made on demand up to a bound; a broken one is
// dropped and replaced when next needed.
class ConnectionPool {
public:
    ConnectionPool(BusAddress address, std::size_t size, std::chrono::milliseconds timeout);
    ~ConnectionPool();

    Reply command(const std::vector<std::string>& args);
    Reply run(const Script& script, const std::vector<std::string>& args);
    const BusAddress& address() const { return address_; }
    std::chrono::milliseconds timeout() const { return timeout_; }

private:
    template <class Fn>
    Reply with(Fn&& fn);

    BusAddress address_;
    std::size_t size_;
    std::chrono::milliseconds timeout_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t open_ = 0;
};

}  // namespace ludo::bus
