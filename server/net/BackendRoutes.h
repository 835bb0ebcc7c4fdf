// The backend over HTTP: one POST route per backend operation, JSON in and out. Logins answer
// a session ticket; every other route needs it in "Authorization: Bearer <ticket>", and the
// account it names is the only one the call acts for. Runs on the blocking pool.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "server/net/RateLimiter.h"
#include "server/net/ServerContext.h"
#include "server/net/Wire.h"

namespace ludo::core {
class Services;
}

namespace ludo::server {

class BackendRoutes {
public:
    BackendRoutes(core::Services& services, const ServerSettings& settings);

    // target is the path without the query; bearer the ticket or empty.
    HttpAnswer handle(const std::string& target, std::string_view body, const std::string& bearer);

private:
    using Json = wire::Json;
    HttpAnswer route(const std::string& target, const Json& body, const std::string& bearer);
    HttpAnswer authorised(const std::string& target, const Json& body, const std::string& account);
    HttpAnswer redeemRecovery(const Json& body);
    // Requests per session per second, keyed by account (a ticket maps to one account).
    bool allowSession(const std::string& account);

    core::Services& services_;
    const ServerSettings& settings_;
    std::mutex rateMutex_;
    std::map<std::string, RateLimiter> rates_;
};

}  // namespace ludo::server
