// The backend client over HTTP/1.1: each request is a JSON POST on its own keep-alive
// connection (idle connections are reused), carrying the session ticket from the last login.
// Answers are delivered from poll(), which runs the client's io_context without blocking.
#pragma once

#include <boost/asio/io_context.hpp>

#include <memory>
#include <string>

#include "platform/Backend.h"
#include "platform/DeviceServices.h"
#include "platform/net/NetOptions.h"

namespace ludo::net {

// Lets a caller log in and use the backend without blocking: a call returns at once and its
// callback comes from poll(), which the owner has to keep calling. The login and registration
// methods share login(), which stores the ticket and account id; post() attaches that ticket to
// each request built while there is one. Each request opens its own connection and asks for it to
// be closed after the answer. Completion handlers refer to this object, which can be neither
// copied nor moved.
class NetBackend final : public IBackend {
public:
    explicit NetBackend(NetOptions options);
    ~NetBackend() override;

    // Put into the bodies of logins, registration and recovery as they are built, so it has to be
    // set before those calls.
    void setTitleId(const std::string& titleId) override { titleId_ = titleId; }
    const std::string& titleId() const override { return titleId_; }

    void loginWithCustomId(const std::string& customId, bool createIfMissing,
                           SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void loginWithEmail(const std::string& email, const std::string& password,
                        SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void registerUser(const std::string& email, const std::string& password, const std::string& userName,
                      SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void sendAccountRecoveryEmail(const std::string& email, DoneCallback onSuccess,
                                  ErrorCallback onError) override;
    void resetPassword(const std::string& resetCode, const std::string& newPassword, DoneCallback onSuccess,
                       ErrorCallback onError) override;
    void loginWithSocial(const std::string& accessToken, bool createIfMissing,
                         SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void linkSocialAccount(const std::string& accessToken, bool forceLink, DoneCallback onSuccess,
                           ErrorCallback onError) override;

    const std::string& accountId() const override { return accountId_; }
    // Looks at the stored ticket only: it turns true once a login answer is read, and a request
    // the server refuses leaves it as it is.
    bool isLoggedIn() const override { return !ticket_.empty(); }

    void updateDisplayName(const std::string& displayName, SuccessCallback<std::string> onSuccess,
                           ErrorCallback onError) override;
    void getUserData(const std::string& accountId, SuccessCallback<UserData> onSuccess,
                     ErrorCallback onError) override;
    void updateUserData(const std::map<std::string, std::string>& changes, UserDataVisibility visibility,
                        DoneCallback onSuccess, ErrorCallback onError) override;

    void getFriendsList(SuccessCallback<std::vector<FriendInfo>> onSuccess, ErrorCallback onError) override;
    void addFriend(const std::string& friendAccountId, DoneCallback onSuccess, ErrorCallback onError) override;
    void removeFriend(const std::string& friendAccountId, DoneCallback onSuccess, ErrorCallback onError) override;

    void getTitleNews(int count, SuccessCallback<std::vector<TitleNewsItem>> onSuccess,
                      ErrorCallback onError) override;
    void getRealtimeToken(const std::string& applicationId, SuccessCallback<std::string> onSuccess,
                          ErrorCallback onError) override;

    void poll() override;
    // Requests sent and not answered yet.
    std::size_t pending() const { return pending_; }

    // Raw request for tests and tools: the JSON body text in, the answer's JSON text out.
    void request(const std::string& route, const std::string& jsonBody,
                 std::function<void(const std::string&)> onSuccess, ErrorCallback onError);

private:
    class Connection;
    struct Impl;
    // Reports through onAnswer for HTTP 200 and through onError otherwise; either callback may be
    // empty.
    void post(const std::string& route, std::string body, std::function<void(const std::string&)> onAnswer,
              ErrorCallback onError);
    // Like post(), but the ticket and account id from the answer are stored before onSuccess runs,
    // so that callback can already send requests as the new account.
    void login(const std::string& route, std::string body, SuccessCallback<LoginResult> onSuccess,
               ErrorCallback onError);

    // Declared first and so destroyed last. Connections refer to the options inside it, whose
    // address stays fixed.
    std::unique_ptr<Impl> impl_;
    std::string titleId_;
    std::string accountId_;
    std::string ticket_;  // secret; never logged
    // Raised in post() and lowered as the answer or failure arrives.
    std::size_t pending_ = 0;
};

}  // namespace ludo::net
