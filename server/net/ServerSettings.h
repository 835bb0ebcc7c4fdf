// Everything an operator can set on ludo-server: where it listens, where it keeps its data,
// how long tickets and tokens live, and the limits that keep one client from hurting the rest.
// Filled from defaults, a settings file, environment variables and flags by the server main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ludo::server {

struct ServerSettings {
    std::string listen = "127.0.0.1:7780";   // address:port; loopback unless opened on purpose
    std::string dataDir = "ludo-data";       // SQLite store, mail outbox, secret key file
    int threads = 2;                         // io threads serving every connection
    // Each io thread on a core of its own, when the process may use at least as many cores
    // (with fewer, the threads are left to the scheduler). Servers that share a machine with
    // many others (test suites) may turn it off.
    bool pinThreads = true;
    // Threads that run backend requests. Store calls wait for the disk, and writers waiting
    // together share one commit and one sync, so more of them raise durable writes per second.
    int backendThreads = 16;
    // Empty: the embedded SQLite file in the data directory. "postgresql://...": that database,
    // shared with the other nodes of a deployment.
    std::string store;
    int storePoolSize = 8;                   // PostgreSQL connections of this node
    // Empty: this node alone. "redis://...": the bus shared with the other nodes.
    std::string bus;
    std::string nodeId;                      // empty: a random one at each start

    int ticketLifetimeSeconds = 24 * 3600;   // backend session ticket
    int tokenLifetimeSeconds = 3600;         // realtime / chat token

    std::size_t maxBodyBytes = 64 * 1024;        // HTTP request body
    std::size_t maxHeaderBytes = 8 * 1024;       // HTTP request header block
    std::size_t maxMessageBytes = 16 * 1024;     // one WebSocket message
    std::size_t maxQueuedMessages = 4096;        // outgoing backlog before a slow reader is dropped
    std::size_t maxQueuedBytes = 1024 * 1024;    // the same backlog in bytes
    int maxConnectionsPerAddress = 64;
    // Open connections in all; kept below the descriptor limit (checked at start), so a flood
    // of sockets is refused by us rather than by the kernel.
    int maxConnections = 10000;
    double requestsPerSecond = 50;               // per session, sustained
    double requestBurst = 100;                   // per session, short burst above the rate
    int handshakeTimeoutSeconds = 10;            // TCP accept to first HTTP request / WS hello
    int idleTimeoutSeconds = 60;                 // no traffic (pings count) for this long closes
    int maxRoomsListed = 200;                    // rooms in one lobby listing
    int reconnectGraceSeconds = 20;              // a seat held for a player cut off without a goodbye
    int roomBacklogEntries = 1024;               // stream entries kept per room for his rejoin

    // Before login nothing identifies a client but its address, and a password check costs
    // tens of milliseconds of a core: these bound what one address (or one target account)
    // can ask for. Each is a count per minute; up to that count may come at once.
    double loginsPerMinute = 120;            // login and registration requests per address
    double newAccountsPerMinute = 30;        // guest accounts created and registrations per address
    double recoveriesPerMinute = 5;          // recovery mails asked for per address
    double recoveriesPerAccountPerHour = 3;  // recovery mails to one account
    double passwordGuessesPerMinute = 10;    // failed password checks per account
    int hashWorkers = 2;                     // threads that check and hash passwords
    int hashQueue = 64;                      // password requests waiting for them; more are refused
    // Recovery mail: through this SMTP relay ("smtp://host:port") when set, else into the data
    // directory's outbox/ for a local relay to pick up.
    std::string smtpRelay;
    std::string mailFrom = "no-reply@localhost";
};

// "host:port" split, with the port checked. Empty on a malformed text.
struct ListenAddress {
    std::string host;
    std::uint16_t port = 0;
};
std::optional<ListenAddress> parseListenAddress(const std::string& text);

// Checks the values for sense; returns the first problem in words, or nothing when all is well.
std::optional<std::string> validate(const ServerSettings& settings);

}  // namespace ludo::server
