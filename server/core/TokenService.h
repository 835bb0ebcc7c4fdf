// Realtime tokens: random, bound to one account and one application id, expiring. The realtime
// and chat services accept a connection only when its user name is the token's account.
#pragma once

#include <string>

#include "protocol/ServiceError.h"
#include "server/core/Clock.h"
#include "server/core/Settings.h"
#include "server/store/Store.h"

namespace ludo::core {

class TokenService {
public:
    TokenService(store::Store& store, const Clock& clock, const ServiceSettings& settings);

    Result<std::string> issue(const std::string& accountId, const std::string& applicationId);
    // The account, when the token is known, unexpired, issued for applicationId (skipped when
    // applicationId is empty) and userName is its account.
    Result<std::string> verify(const std::string& token, const std::string& userName,
                               const std::string& applicationId);

private:
    store::Store& store_;
    const Clock& clock_;
    const ServiceSettings& settings_;
};

}  // namespace ludo::core
