// ludo-server as an object: opens the data directory (store, mail outbox, secret key file),
// builds the services, listens, serves on a pool of network threads and stops cleanly on
// SIGTERM or SIGINT: no new connections, every realtime and chat client told, the blocking pool
// drained, the store closed, exit status 0.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "server/net/ServerSettings.h"

namespace ludo::server {

class Server {
public:
    explicit Server(ServerSettings settings);
    ~Server();

    // Serves until a stop signal; the process exit status.
    int run();

    // Opens (creating on first start) the secret key file in the data directory with
    // owner-only permissions. Empty on failure, with a log line.
    static std::string loadOrCreateSecretKey(const std::string& dataDir);
    // Prepares the data directory (owner-only) and returns the store path inside it.
    static std::optional<std::string> prepareDataDir(const std::string& dataDir);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Adds a title news item to the store of the settings (the `news add` sub-command).
int addNewsItem(const ServerSettings& settings, const std::string& title, const std::string& body);

}  // namespace ludo::server
