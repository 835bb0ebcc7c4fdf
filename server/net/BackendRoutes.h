// The backend over HTTP: one POST route per backend operation, JSON in and out. Logins answer
// a session ticket; every other route needs it in "Authorization: Bearer <ticket>", and the
// account it names is the only one the call acts for. Runs on the blocking pool (the routes that
// check a password on the hashing workers). Before login nothing but the address tells clients
// apart: logins, registrations and recovery mails are limited per address and per target
// account, and failed password checks per account, each answered 429 with Retry-After.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/core/RateLimiter.h"
#include "server/net/ServerContext.h"
#include "server/net/Wire.h"

namespace ludo::core {
class Services;
}

namespace ludo::server {

class BackendRoutes {
public:
    BackendRoutes(core::Services& services, const ServerSettings& settings);

    // target is the path without the query; bearer the ticket or empty; address the client's
    // (empty: not limited by address).
    HttpAnswer handle(const std::string& target, std::string_view body, const std::string& bearer,
                      const std::string& address = {});
    // The per-address limits, checked on the network thread before any work is queued: an
    // answer when the request is over them.
    std::optional<HttpAnswer> admit(const std::string& target, const std::string& address);
    // Routes whose work checks or hashes a password.
    static bool checksPassword(const std::string& target);

private:
    using Json = wire::Json;
    // One request as a route's handler sees it; account is empty before login.
    struct Call {
        const std::string& target;
        const Json& body;
        const std::string& titleId;
        const std::string& address;
        const std::string& account;
    };
    using Handler = HttpAnswer (BackendRoutes::*)(const Call&);
    struct Route;
    // The route table: every path, what it needs and which handler answers it.
    static const Route* find(std::string_view target);

    HttpAnswer route(const std::string& target, const Json& body, const std::string& bearer,
                     const std::string& address);
    // Requests per session per second, keyed by account (a ticket maps to one account).
    bool allowSession(const std::string& account);

    // Before login.
    HttpAnswer loginWithCustomId(const Call& call);
    HttpAnswer loginWithEmail(const Call& call);
    HttpAnswer registerUser(const Call& call);
    HttpAnswer sendRecoveryMail(const Call& call);
    HttpAnswer redeemRecovery(const Call& call);
    HttpAnswer loginWithSocial(const Call& call);
    // For the ticket's account.
    HttpAnswer linkSocial(const Call& call);
    HttpAnswer setDisplayName(const Call& call);
    HttpAnswer getUserData(const Call& call);
    HttpAnswer updateUserData(const Call& call);
    HttpAnswer getFriends(const Call& call);
    HttpAnswer addFriend(const Call& call);
    HttpAnswer removeFriend(const Call& call);
    HttpAnswer getNews(const Call& call);
    HttpAnswer issueRealtimeToken(const Call& call);

    core::Services& services_;
    const ServerSettings& settings_;
    core::RateBuckets sessionRates_;
    core::RateBuckets loginsByAddress_;
    core::RateBuckets newAccountsByAddress_;
    core::RateBuckets recoveriesByAddress_;
    core::RateBuckets recoveriesByAccount_;
    core::RateBuckets passwordGuessesByAccount_;
};

}  // namespace ludo::server
