// What every connection of one server shares: the settings, the per-address limiter, the
// backend routes, the services (rooms and chat among them), and the pool that runs blocking
// backend work off the network threads.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "server/net/ConnectionLimiter.h"
#include "server/net/ServerSettings.h"
#include "server/net/SessionRegistry.h"

namespace ludo::core {
class Services;
}

namespace ludo::server {

class BackendRoutes;

struct HttpAnswer {
    unsigned status = 200;
    std::string body;  // JSON
    int retryAfterSeconds = 0;  // sent as Retry-After when above 0 (429 answers)
};

struct ServerContext {
    const ServerSettings& settings;
    std::shared_ptr<ConnectionLimiter> limiter;
    BackendRoutes& backend;
    core::Services& services;
    SessionRegistry& sessions;
    // Runs a blocking backend call (store) away from the network threads.
    std::function<void(std::function<void()>)> runBlocking;
    // Runs a call that checks or hashes a password on workers of its own, so store work never
    // waits behind it; false when its bounded queue is full (nothing was queued).
    std::function<bool(std::function<void()>)> runHashing;
    // True once shutdown began: new upgrades and requests are refused.
    std::function<bool()> stopping;
    // False while the bus of a multi-node deployment is lost: realtime and chat hellos are
    // refused. Always true on a single node.
    std::function<bool()> busUsable = [] { return true; };
};

}  // namespace ludo::server
