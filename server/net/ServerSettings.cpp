// Parsing and checking of the server settings.
#include "server/net/ServerSettings.h"

#include <charconv>

namespace ludo::server {

// Turns a listen address into host and port, and checks a whole settings object against its
// limits. Parsing yields nothing on malformed text, while validate yields the first problem as
// text and nothing when all is well. validate runs the parser too, so once it passes, Server::run
// can use the parsed address without testing it again.
std::optional<ListenAddress> parseListenAddress(const std::string& text) {
    // "[::1]:port" for IPv6, "host:port" otherwise.
    std::string host;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        // The size test comes before the index, so "[::1]" without a port is refused. For
        // "[::1]:7780" the bracket closes at 4, giving host "::1" and port "7780".
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return std::nullopt;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        // Splits at the last colon, so an unbracketed "::1:80" gives host "::1" and port "80".
        auto colon = text.rfind(':');
        if (colon == std::string::npos) return std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.empty() || port.empty()) return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The end check refuses trailing characters such as "80x"; a minus sign or an overflow sets
    // ec. Port 0 passes, and the system then picks a free port.
    if (ec != std::errc() || end != port.data() + port.size() || value > 65535) return std::nullopt;
    return ListenAddress{host, static_cast<std::uint16_t>(value)};
}

std::optional<std::string> validate(const ServerSettings& s) {
    if (!parseListenAddress(s.listen)) return "listen address must be host:port, e.g. 127.0.0.1:7780";
    if (s.dataDir.empty()) return "data directory must not be empty";
    if (s.threads < 1 || s.threads > 256) return "threads must be between 1 and 256";
    if (s.backendThreads < 1 || s.backendThreads > 256) return "backend threads must be between 1 and 256";
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (!s.store.empty() && s.store.rfind("postgresql://", 0) != 0 && s.store.rfind("postgres://", 0) != 0)
        return "store must be empty (SQLite in the data directory) or a postgresql:// address";
    if (s.storePoolSize < 1 || s.storePoolSize > 1000) return "store pool must be between 1 and 1000 connections";
    if (!s.bus.empty() && s.bus.rfind("redis://", 0) != 0) return "bus must be empty (one node) or a redis:// address";
    // An empty id passes; Server::run then makes up a random one.
    if (s.nodeId.size() > 64 || s.nodeId.find_first_of(" \n\r\t:") != std::string::npos)
        return "node id must be at most 64 characters without spaces or colons";
    if (s.ticketLifetimeSeconds < 1) return "ticket lifetime must be at least 1 second";
    if (s.tokenLifetimeSeconds < 1) return "token lifetime must be at least 1 second";
    if (s.maxBodyBytes < 256) return "body limit must be at least 256 bytes";
    if (s.maxHeaderBytes < 1024) return "header limit must be at least 1024 bytes";
    if (s.maxMessageBytes < 256) return "message limit must be at least 256 bytes";
    if (s.maxQueuedMessages < 16) return "queued message limit must be at least 16";
    if (s.maxQueuedBytes < 64 * 1024) return "queued bytes limit must be at least 64 KiB";
    if (s.maxConnectionsPerAddress < 1) return "connections per address must be at least 1";
    if (s.maxConnections < 1) return "connections must be at least 1";
    // Written as !(x > 0) rather than x <= 0, so a NaN rate is refused too.
    if (!(s.loginsPerMinute > 0) || !(s.newAccountsPerMinute > 0) || !(s.recoveriesPerMinute > 0) ||
        !(s.recoveriesPerAccountPerHour > 0) || !(s.passwordGuessesPerMinute > 0))
        return "login, account, recovery and password-guess rates must be positive";
    if (s.hashWorkers < 1 || s.hashWorkers > 64) return "hash workers must be between 1 and 64";
    if (s.hashQueue < 1) return "hash queue must be at least 1";
    if (!(s.requestsPerSecond > 0) || !(s.requestBurst >= 1)) return "request rate and burst must be positive";
    if (s.handshakeTimeoutSeconds < 1 || s.idleTimeoutSeconds < 1) return "time-outs must be at least 1 second";
    if (s.maxRoomsListed < 1) return "rooms listed must be at least 1";
    return std::nullopt;
}

}  // namespace ludo::server
