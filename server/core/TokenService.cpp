// Realtime tokens bound to an account and an application id.
#include "server/core/TokenService.h"

#include "server/core/Crypto.h"
#include "server/core/StoreGuard.h"
#include "server/core/Validation.h"

namespace ludo::core {

// The store, clock and settings are held by reference, so they must outlive the service. The token
// lifetime is read from the settings at each issue.
TokenService::TokenService(store::Store& store, const Clock& clock, const ServiceSettings& settings)
    : store_(store), clock_(clock), settings_(settings) {}

Result<std::string> TokenService::issue(const std::string& accountId,
                                        const std::string& applicationId) {
    if (!isPlainText(applicationId, 128)) {
        return serviceError(ErrorCode::InvalidRequest, "Invalid application id");
    }
    return guardStore([&]() -> Result<std::string> {
        auto token = randomHex(32);
        // The store gets only the hash; the token itself leaves through the return value, so it
        // cannot be read back from the row. verify must hash the same way to find it.
        store_.insertToken(store::TokenKind::Realtime, secretHash(token),
                           store::TokenRow{accountId, applicationId,
                                           clock_.nowMs() + settings_.realtimeTokenLifetimeMs});
        return token;
    });
}

Result<std::string> TokenService::verify(const std::string& token, const std::string& userName,
                                         const std::string& applicationId) {
    if (!isPlainText(token, 256)) return serviceError(ErrorCode::TokenInvalid, "Invalid token");
    return guardStore([&]() -> Result<std::string> {
        auto row = store_.token(store::TokenKind::Realtime, secretHash(token));
        if (!row) return serviceError(ErrorCode::TokenInvalid, "Invalid token");
        // The expiry moment itself is already too late: issued at 1000 with a lifetime of 500, a
        // token passes at 1499 and is expired at 1500. This comes before the binding checks, so an
        // expired token answers TokenExpired even when the user or application is wrong too.
        if (row->expiresMs <= clock_.nowMs()) {
            return serviceError(ErrorCode::TokenExpired, "Token expired");
        }
        if (!applicationId.empty() && row->applicationId != applicationId) {
            return serviceError(ErrorCode::TokenInvalid, "Token was issued for another application");
        }
        if (row->accountId != userName) {
            return serviceError(ErrorCode::TokenInvalid, "Token was issued to another user");
        }
        return row->accountId;
    });
}

}  // namespace ludo::core
