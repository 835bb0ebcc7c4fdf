// The backend service as the game sees it: accounts and logins, per-account key/value records,
// display names, friends, title news and realtime tokens. Every request takes a success and an
// error callback; exactly one of them runs, on the main thread between frames (from poll()),
// never from inside the request call itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/DeviceServices.h"
#include "protocol/BackendTypes.h"
#include "protocol/ServiceError.h"

namespace ludo {

template <class T>
using SuccessCallback = std::function<void(const T&)>;
using DoneCallback = std::function<void()>;
using ErrorCallback = std::function<void(const ServiceError&)>;

// Polled once per frame by the device (IPolledService), so answers land between frames.
class IBackend : public IPolledService {
public:
    virtual ~IBackend() = default;

    // The title every request is made for; installed once when the online manager is created.
    virtual void setTitleId(const std::string& titleId) = 0;
    virtual const std::string& titleId() const = 0;

    // --- accounts. A successful login (or registration) makes this client's session. ---------
    virtual void loginWithCustomId(const std::string& customId, bool createIfMissing,
                                   SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) = 0;
    virtual void loginWithEmail(const std::string& email, const std::string& password,
                                SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) = 0;
    // The user name is optional (empty); the account is keyed by the e-mail.
    virtual void registerUser(const std::string& email, const std::string& password,
                              const std::string& userName, SuccessCallback<LoginResult> onSuccess,
                              ErrorCallback onError) = 0;
    // Succeeds when a message was handed to the service's mail outbox; an unknown address fails.
    virtual void sendAccountRecoveryEmail(const std::string& email, DoneCallback onSuccess,
                                          ErrorCallback onError) = 0;
    // Redeems the reset code of a recovery mail with a new password. The code works once and
    // expires; a refused password leaves it usable.
    virtual void resetPassword(const std::string& resetCode, const std::string& newPassword,
                               DoneCallback onSuccess, ErrorCallback onError) = 0;
    // Social sign-in with a provider access token. Fails with NotConfigured while the service
    // has no provider that can verify the token.
    virtual void loginWithSocial(const std::string& accessToken, bool createIfMissing,
                                 SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) = 0;
    virtual void linkSocialAccount(const std::string& accessToken, bool forceLink,
                                   DoneCallback onSuccess, ErrorCallback onError) = 0;

    // Session of this client: empty before the first successful login.
    virtual const std::string& accountId() const = 0;
    virtual bool isLoggedIn() const = 0;

    // --- profile and record ------------------------------------------------------------------
    // Answers with the display name as stored.
    virtual void updateDisplayName(const std::string& displayName,
                                   SuccessCallback<std::string> onSuccess, ErrorCallback onError) = 0;
    // All keys of an account: an empty id (or the own id) reads the own record in full, another
    // id reads that account's public entries only.
    virtual void getUserData(const std::string& accountId, SuccessCallback<UserData> onSuccess,
                             ErrorCallback onError) = 0;
    // Writes the changes to the own record with the given visibility. All or nothing: a change
    // that breaks a bound (key count, key or value length) fails the whole request.
    virtual void updateUserData(const std::map<std::string, std::string>& changes,
                                UserDataVisibility visibility, DoneCallback onSuccess,
                                ErrorCallback onError) = 0;

    // --- friends -----------------------------------------------------------------------------
    virtual void getFriendsList(SuccessCallback<std::vector<FriendInfo>> onSuccess,
                                ErrorCallback onError) = 0;
    virtual void addFriend(const std::string& friendAccountId, DoneCallback onSuccess,
                           ErrorCallback onError) = 0;
    virtual void removeFriend(const std::string& friendAccountId, DoneCallback onSuccess,
                              ErrorCallback onError) = 0;

    // --- title -------------------------------------------------------------------------------
    // Newest first, at most count items.
    virtual void getTitleNews(int count, SuccessCallback<std::vector<TitleNewsItem>> onSuccess,
                              ErrorCallback onError) = 0;
    // A token for the realtime and chat services, bound to this account and application id.
    virtual void getRealtimeToken(const std::string& applicationId,
                                  SuccessCallback<std::string> onSuccess, ErrorCallback onError) = 0;

    // Delivers the answers that have arrived; the device calls it once per frame.
    void poll() override = 0;
};

}  // namespace ludo
