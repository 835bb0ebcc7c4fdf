// hiredis, blocking, behind our own small types.
#include "server/bus/RedisClient.h"

#include <hiredis/hiredis.h>

#include <poll.h>

#include <charconv>

namespace ludo::bus {
namespace {

// Wraps hiredis so that callers see only Reply values and BusError. A Connection owns one context
// and refuses further use once the transport has failed. A Script goes over a Connection by its
// digest and falls back to its text when the engine no longer knows it. ConnectionPool lends each
// connection to one caller at a time and drops those that failed.
timeval toTimeval(std::chrono::milliseconds ms) {
    // The microseconds must stay below one million: 2500 ms becomes 2 s and 500000 us.
    return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

// Copies the whole reply tree, nested arrays included, so the caller can free the hiredis reply at
// once. A null pointer or a type not listed gives a Nil reply.
Reply convert(const redisReply* r) {
    Reply out;
    if (r == nullptr) return out;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            out.type = Reply::Type::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
            out.type = Reply::Type::Text;
            // Assigned by length, so zero bytes inside a value survive.
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_STATUS:
            out.type = Reply::Type::Status;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            out.type = Reply::Type::Error;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            out.type = Reply::Type::Array;
            for (std::size_t i = 0; i < r->elements; ++i) out.elements.push_back(convert(r->element[i]));
            break;
        default:
            break;
    }
    return out;
}

// The whole text must be a number in int's range: "63x" stops before the end and fails, as does
// empty text. On a parse error value keeps what it had.
bool parseInt(std::string_view text, int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<BusAddress> parseBusAddress(const std::string& text) {
    const std::string scheme = "redis://";
    if (text.rfind(scheme, 0) != 0) return std::nullopt;
    std::string rest = text.substr(scheme.size());
    BusAddress out;
    if (!rest.empty() && rest.front() == '/') {
        out.socketPath = rest;
        return out.socketPath.size() > 1 ? std::optional(out) : std::nullopt;
    }
    // The last '@' ends the credentials, so a password may contain one: ":a@b@host" gives the
    // password "a@b" and the host "host".
    auto at = rest.rfind('@');
    if (at != std::string::npos) {
        std::string credentials = rest.substr(0, at);
        rest = rest.substr(at + 1);
        auto colon = credentials.find(':');
        // A user name before the colon is dropped; without a colon the whole text is the password.
        out.password = colon == std::string::npos ? credentials : credentials.substr(colon + 1);
    }
    auto slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    // "host:7000/2" selects database 2, while "host" and "host/" keep the default 0.
    if (slash != std::string::npos && slash + 1 < rest.size() && !parseInt(rest.substr(slash + 1), out.database))
        return std::nullopt;
    auto colon = hostPort.rfind(':');
    // Without a colon the position is npos, so substr keeps the whole text as host and the port
    // stays at its default.
    out.host = hostPort.substr(0, colon);
    if (colon != std::string::npos && (!parseInt(hostPort.substr(colon + 1), out.port) || out.port < 1 || out.port > 65535))
        return std::nullopt;
    if (out.host.empty() || out.database < 0) return std::nullopt;
    return out;
}

void Connection::Free::operator()(redisContext* c) const { redisFree(c); }

Connection::Connection(const BusAddress& address, std::chrono::milliseconds timeout) {
    auto tv = toTimeval(timeout);
    context_.reset(address.socketPath.empty() ? redisConnectWithTimeout(address.host.c_str(), address.port, tv)
                                              : redisConnectUnixWithTimeout(address.socketPath.c_str(), tv));
    // hiredis reports a failed connect in the context's err and returns null only when it could
    // not allocate one. When this throws, context_ is already a complete member and frees itself.
    if (!context_ || context_->err != 0) {
        throw BusError(std::string("cannot connect to the bus: ") + (context_ ? context_->errstr : "out of memory"));
    }
    // The connect call's time-out covers only connecting; this one bounds the later reads and
    // writes.
    redisSetTimeout(context_.get(), tv);
    // AUTH goes before SELECT, because an engine with a password refuses other commands until
    // then.
    if (!address.password.empty()) {
        auto r = command({"AUTH", address.password});
        if (r.isError()) throw BusError("the bus refused our password");
    }
    if (address.database != 0) {
        auto r = command({"SELECT", std::to_string(address.database)});
        if (r.isError()) throw BusError("the bus refused database " + std::to_string(address.database));
    }
}

Connection::~Connection() = default;

void Connection::setTimeout(std::chrono::milliseconds timeout) { redisSetTimeout(context_.get(), toTimeval(timeout)); }

Reply Connection::command(const std::vector<std::string>& args) {
    if (broken_) throw BusError("bus connection broken");
    // The pointers refer into args and the lengths go along, so values may hold spaces or zero
    // bytes without quoting.
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    auto* raw = static_cast<redisReply*>(
        redisCommandArgv(context_.get(), static_cast<int>(argv.size()), argv.data(), lengths.data()));
    // Null means a transport failure or a time-out. After a time-out the answer may still arrive
    // and would be taken for the next command's, so the connection is given up for good.
    if (raw == nullptr) {
        broken_ = true;
        throw BusError(std::string("bus connection lost: ") + context_->errstr);
    }
    Reply out = convert(raw);
    freeReplyObject(raw);
    return out;
}

std::vector<Reply> Connection::pipeline(const std::vector<std::vector<std::string>>& commands) {
    if (broken_) throw BusError("bus connection broken");
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& args : commands) {
        // Appending copies the formatted command into the output buffer, so both vectors can be
        // reused for the next one.
        argv.clear();
        lengths.clear();
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        if (redisAppendCommandArgv(context_.get(), static_cast<int>(argv.size()), argv.data(), lengths.data()) !=
            REDIS_OK) {
            broken_ = true;
            throw BusError(std::string("bus connection lost: ") + context_->errstr);
        }
    }
    std::vector<Reply> out;
    out.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        // The first call sends the buffered commands; each call then takes one reply, so out[i]
        // answers commands[i]. A failure midway discards the replies already read, though their
        // commands may have run.
        if (redisGetReply(context_.get(), &raw) != REDIS_OK || raw == nullptr) {
            broken_ = true;
            throw BusError(std::string("bus connection lost: ") + context_->errstr);
        }
        out.push_back(convert(static_cast<redisReply*>(raw)));
        freeReplyObject(raw);
    }
    return out;
}

std::optional<Reply> Connection::nextPushed(std::chrono::milliseconds wait) {
    if (broken_) throw BusError("bus connection broken");
    // Waits on the socket ourselves: a read time-out inside hiredis would leave its context
    // unusable, and a quiet minute on a subscribed connection is normal.
    void* raw = nullptr;
    // One read can bring several messages, so what is already buffered comes first; otherwise poll
    // could wait on a quiet socket while a message lies ready.
    if (redisGetReplyFromReader(context_.get(), &raw) != REDIS_OK) broken_ = true;
    if (!broken_ && raw == nullptr) {
        pollfd p{context_->fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
        // A quiet wait ends before hiredis reads anything, so the connection stays usable.
        if (ready == 0) return std::nullopt;
        if (ready < 0 || redisBufferRead(context_.get()) != REDIS_OK ||
            redisGetReplyFromReader(context_.get(), &raw) != REDIS_OK) {
            broken_ = true;
        }
    }
    if (broken_) throw BusError(std::string("bus connection lost: ") + context_->errstr);
    if (raw == nullptr) return std::nullopt;  // part of a message so far
    Reply out = convert(static_cast<redisReply*>(raw));
    freeReplyObject(raw);
    return out;
}

Script::Script(std::string source) : source_(std::move(source)) {}

std::string Script::digest(Connection& connection) const {
    // The engine names scripts by a digest it answers to SCRIPT LOAD; it keeps them for all
    // connections until it restarts, and NOSCRIPT after a restart runs the text once more.
    {
        std::lock_guard lock(mutex_);
        if (!digest_.empty()) return digest_;
    }
    // Loaded without the lock, so a slow engine does not hold up other threads. Two threads may
    // both load the text, but the same text has the same digest.
    auto loaded = connection.command({"SCRIPT", "LOAD", source_});
    if (loaded.isError()) throw BusError("the bus refused a script: " + loaded.text);
    std::lock_guard lock(mutex_);
    digest_ = loaded.text;
    return digest_;
}

std::vector<std::string> Script::command(Connection& connection, const std::vector<std::string>& args) const {
    // The "0" declares no keys, so every argument reaches the script in ARGV.
    std::vector<std::string> call{"EVALSHA", digest(connection), "0"};
    call.insert(call.end(), args.begin(), args.end());
    return call;
}

Reply Script::settle(Connection& connection, const std::vector<std::string>& args, Reply reply) const {
    // NOSCRIPT means that nothing ran, so sending the text cannot apply the change twice. EVAL
    // also makes the engine remember the script, so the stored digest works again.
    if (reply.isError() && reply.text.rfind("NOSCRIPT", 0) == 0) {
        std::vector<std::string> eval{"EVAL", source_, "0"};
        eval.insert(eval.end(), args.begin(), args.end());
        return connection.command(eval);
    }
    return reply;
}

Reply Script::run(Connection& connection, const std::vector<std::string>& args) const {
    return settle(connection, args, connection.command(command(connection, args)));
}

// At least one connection is allowed, since with a bound of zero each call would wait out the
// time-out and fail.
ConnectionPool::ConnectionPool(BusAddress address, std::size_t size, std::chrono::milliseconds timeout)
    : address_(std::move(address)), size_(std::max<std::size_t>(1, size)), timeout_(timeout) {}

ConnectionPool::~ConnectionPool() = default;

// Borrows a connection, runs fn on it without holding the mutex and gives it back, whether fn
// returns or throws. open_ counts idle and lent connections together and stays within size_.
template <class Fn>
Reply ConnectionPool::with(Fn&& fn) {
    std::unique_ptr<Connection> connection;
    {
        std::unique_lock lock(mutex_);
        if (!freed_.wait_for(lock, timeout_, [&] { return !idle_.empty() || open_ < size_; }))
            throw BusError("no bus connection free in time");
        if (!idle_.empty()) {
            connection = std::move(idle_.back());
            idle_.pop_back();
        } else {
            // Reserves the place under the lock; the connection itself is made after it, so a slow
            // connect does not block the other callers.
            ++open_;
        }
    }
    auto giveBack = [&] {
        std::lock_guard lock(mutex_);
        // An empty pointer or a broken connection gives up its place, so a later call can open a
        // new one.
        if (connection && !connection->broken()) {
            idle_.push_back(std::move(connection));
        } else {
            --open_;
        }
        // Either branch lets one more caller in, by an idle connection or by a free place, so one
        // wake-up is enough.
        freed_.notify_one();
    };
    try {
        if (!connection) connection = std::make_unique<Connection>(address_, timeout_);
        Reply reply = fn(*connection);
        giveBack();
        return reply;
    } catch (...) {
        // Any exception drops the connection, even one not marked broken, such as after a refused
        // SCRIPT LOAD. The reset makes giveBack lower open_.
        connection.reset();
        giveBack();
        throw;
    }
}

Reply ConnectionPool::command(const std::vector<std::string>& args) {
    return with([&](Connection& c) { return c.command(args); });
}

Reply ConnectionPool::run(const Script& script, const std::vector<std::string>& args) {
    return with([&](Connection& c) { return script.run(c, args); });
}

}  // namespace ludo::bus
