// The backend client over the in-process server core: each request runs at once, its answer
// is queued and delivered from poll().
#pragma once

#include <memory>

#include "platform/Backend.h"
#include "platform/DeliveryQueue.h"
#include "server/core/Services.h"

namespace ludo::inproc {

// Keeps one device's session and its queue of answers in front of server services shared with
// other clients. A request calls the services directly and pushes a closure holding the result and
// the callbacks; poll() runs the closures that are due. A login closure also fills in the ticket,
// which later requests exchange for an account id. The title has to be set before a login, and
// poll() has to be called regularly or no callback arrives.
class InprocBackend final : public IBackend {
public:
    InprocBackend(std::shared_ptr<core::Services> services, LatencyOptions latency);

    // Takes effect for logins and recovery mails sent from now on; a ticket already held is not
    // changed.
    void setTitleId(const std::string& titleId) override { titleId_ = titleId; }
    const std::string& titleId() const override { return titleId_; }

    void loginWithCustomId(const std::string& customId, bool createIfMissing,
                           SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void loginWithEmail(const std::string& email, const std::string& password,
                        SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void registerUser(const std::string& email, const std::string& password,
                      const std::string& userName, SuccessCallback<LoginResult> onSuccess,
                      ErrorCallback onError) override;
    void sendAccountRecoveryEmail(const std::string& email, DoneCallback onSuccess,
                                  ErrorCallback onError) override;
    void resetPassword(const std::string& resetCode, const std::string& newPassword, DoneCallback onSuccess,
                       ErrorCallback onError) override;
    void loginWithSocial(const std::string& accessToken, bool createIfMissing,
                         SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void linkSocialAccount(const std::string& accessToken, bool forceLink, DoneCallback onSuccess,
                           ErrorCallback onError) override;

    const std::string& accountId() const override { return accountId_; }
    // Says only that a login answer has been delivered. The ticket is not checked with the service
    // here; session() does that for each request that needs it.
    bool isLoggedIn() const override { return !ticket_.empty(); }

    void updateDisplayName(const std::string& displayName, SuccessCallback<std::string> onSuccess,
                           ErrorCallback onError) override;
    void getUserData(const std::string& accountId, SuccessCallback<UserData> onSuccess,
                     ErrorCallback onError) override;
    void updateUserData(const std::map<std::string, std::string>& changes,
                        UserDataVisibility visibility, DoneCallback onSuccess,
                        ErrorCallback onError) override;
    void getFriendsList(SuccessCallback<std::vector<FriendInfo>> onSuccess,
                        ErrorCallback onError) override;
    void addFriend(const std::string& friendAccountId, DoneCallback onSuccess,
                   ErrorCallback onError) override;
    void removeFriend(const std::string& friendAccountId, DoneCallback onSuccess,
                      ErrorCallback onError) override;
    void getTitleNews(int count, SuccessCallback<std::vector<TitleNewsItem>> onSuccess,
                      ErrorCallback onError) override;
    void getRealtimeToken(const std::string& applicationId, SuccessCallback<std::string> onSuccess,
                          ErrorCallback onError) override;

    void poll() override;

private:
    // Defined in the .cpp, so it can be used only from there unless the definition moves to this
    // header.
    template <class T>
    void answer(Result<T> result, SuccessCallback<T> onSuccess, ErrorCallback onError);
    void answer(Status status, DoneCallback onSuccess, ErrorCallback onError);
    // Separate from answer() because delivery also has to store the session before the caller
    // hears of it.
    void answerLogin(Result<core::SessionGrant> grant, SuccessCallback<LoginResult> onSuccess,
                     ErrorCallback onError);
    // The session's account, or the error to answer with.
    Result<std::string> session();

    // Shared ownership keeps the server core alive as long as a client still uses it.
    std::shared_ptr<core::Services> services_;
    // Holds ready-to-run closures, so answers of different types share one queue and one order.
    DeliveryQueue<std::function<void()>> queue_;
    std::string titleId_;
    // Empty until the first successful login is delivered; this is what marks the client as logged
    // out.
    std::string ticket_;
    // Kept for accountId(); requests use the account that session() returns instead.
    std::string accountId_;
};

}  // namespace ludo::inproc
