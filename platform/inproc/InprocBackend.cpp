// The in-process backend client.
#include "platform/inproc/InprocBackend.h"

namespace ludo::inproc {

// Runs each request against the shared services inside the call itself and hands only the answer
// to a queue, so a caller's callbacks run later, from poll(). Requests that act for an account
// first turn the stored ticket into an account through session(); if that fails, the error takes
// the same queued path as a normal answer. Logins go through answerLogin(), which stores the
// ticket and account when the answer is delivered. A request made after a login but before the
// poll() that delivers it therefore still counts as not logged in.
InprocBackend::InprocBackend(std::shared_ptr<core::Services> services, LatencyOptions latency)
    : services_(std::move(services)), queue_(std::move(latency)) {}

// The result is computed by the caller and moved into the queued closure, so the callback sees the
// state as it was at request time, even if later requests change it before delivery. Exactly one
// of the two callbacks is due, and an empty one is skipped.
template <class T>
void InprocBackend::answer(Result<T> result, SuccessCallback<T> onSuccess, ErrorCallback onError) {
    queue_.push([result = std::move(result), onSuccess = std::move(onSuccess),
                 onError = std::move(onError)] {
        if (result.ok()) {
            if (onSuccess) onSuccess(result.value());
        } else if (onError) {
            onError(result.error());
        }
    });
}

// The overload for requests that succeed without a value: onSuccess gets no argument, and only the
// error case carries data.
void InprocBackend::answer(Status status, DoneCallback onSuccess, ErrorCallback onError) {
    queue_.push([status = std::move(status), onSuccess = std::move(onSuccess),
                 onError = std::move(onError)] {
        if (status.ok()) {
            if (onSuccess) onSuccess();
        } else if (onError) {
            onError(status.error());
        }
    });
}

// The session becomes this client's when the answer is delivered, as over a network.
void InprocBackend::answerLogin(Result<core::SessionGrant> grant,
                                SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) {
    // Captures this because delivery writes the session members; the closure sits in this client's
    // own queue and is run by its poll().
    queue_.push([this, grant = std::move(grant), onSuccess = std::move(onSuccess),
                 onError = std::move(onError)] {
        // A failed login returns before the members are touched, so a session from an earlier
        // login stays in use.
        if (!grant.ok()) {
            if (onError) onError(grant.error());
            return;
        }
        // Ticket and account are stored before onSuccess runs, so the callback can already read
        // accountId() and send requests that need a session.
        ticket_ = grant.value().ticket;
        accountId_ = grant.value().accountId;
        if (onSuccess) onSuccess(LoginResult{grant.value().accountId, grant.value().newlyCreated});
    });
}

// An empty ticket is answered here without asking the service. Otherwise the service checks the
// ticket again on each request, so one it no longer accepts gives an error here although
// isLoggedIn() still returns true.
Result<std::string> InprocBackend::session() {
    if (ticket_.empty()) return serviceError(ErrorCode::NotAuthenticated, "Not logged in");
    return services_->accounts().authenticate(ticket_);
}

void InprocBackend::loginWithCustomId(const std::string& customId, bool createIfMissing,
                                      SuccessCallback<LoginResult> onSuccess,
                                      ErrorCallback onError) {
    // The title is read now, not at delivery, so setTitleId() has to come before the login. The
    // service has already handled the login when this returns, but ticket_ changes only in poll().
    answerLogin(services_->accounts().loginWithCustomId(titleId_, customId, createIfMissing),
                std::move(onSuccess), std::move(onError));
}

void InprocBackend::loginWithEmail(const std::string& email, const std::string& password,
                                   SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) {
    answerLogin(services_->accounts().loginWithEmail(titleId_, email, password),
                std::move(onSuccess), std::move(onError));
}

void InprocBackend::registerUser(const std::string& email, const std::string& password,
                                 const std::string& userName,
                                 SuccessCallback<LoginResult> onSuccess, ErrorCallback onError) {
    // Registration ends in a session just like a login, so no separate login call is needed
    // afterwards.
    answerLogin(services_->accounts().registerUser(titleId_, email, password, userName),
                std::move(onSuccess), std::move(onError));
}

void InprocBackend::sendAccountRecoveryEmail(const std::string& email, DoneCallback onSuccess,
                                             ErrorCallback onError) {
    // Needs the title but no session, since a user who lost the password cannot log in first.
    answer(services_->accounts().sendAccountRecoveryEmail(titleId_, email), std::move(onSuccess),
           std::move(onError));
}

void InprocBackend::resetPassword(const std::string& resetCode, const std::string& newPassword,
                                  DoneCallback onSuccess, ErrorCallback onError) {
    // Passes neither title nor session; the reset code is all that identifies the request. Success
    // does not touch ticket_, so the user still has to log in.
    answer(services_->accounts().resetPassword(resetCode, newPassword), std::move(onSuccess), std::move(onError));
}

void InprocBackend::loginWithSocial(const std::string& accessToken, bool createIfMissing,
                                    SuccessCallback<LoginResult> onSuccess,
                                    ErrorCallback onError) {
    answerLogin(services_->accounts().loginWithSocial(titleId_, accessToken, createIfMissing),
                std::move(onSuccess), std::move(onError));
}

void InprocBackend::linkSocialAccount(const std::string& accessToken, bool forceLink,
                                      DoneCallback onSuccess, ErrorCallback onError) {
    auto account = session();
    // The error is wrapped in a Status to pick the overload without a value. It is queued like any
    // answer, so onError does not run inside this call.
    if (!account) return answer(Status(account.error()), std::move(onSuccess), std::move(onError));
    answer(services_->accounts().linkSocialAccount(account.value(), accessToken, forceLink),
           std::move(onSuccess), std::move(onError));
}

void InprocBackend::updateDisplayName(const std::string& displayName,
                                      SuccessCallback<std::string> onSuccess,
                                      ErrorCallback onError) {
    auto account = session();
    // session() returns the same result type, but its value would be an account id; only its error
    // is carried over into the answer.
    if (!account) return answer(Result<std::string>(account.error()), std::move(onSuccess), std::move(onError));
    answer(services_->accounts().updateDisplayName(account.value(), displayName),
           std::move(onSuccess), std::move(onError));
}

void InprocBackend::getUserData(const std::string& accountId, SuccessCallback<UserData> onSuccess,
                                ErrorCallback onError) {
    auto account = session();
    if (!account) return answer(Result<UserData>(account.error()), std::move(onSuccess), std::move(onError));
    // The first argument is the account asking, taken from the ticket, and the second is the
    // account whose data is asked for; the two may differ.
    answer(services_->records().getUserData(account.value(), accountId), std::move(onSuccess),
           std::move(onError));
}

void InprocBackend::updateUserData(const std::map<std::string, std::string>& changes,
                                   UserDataVisibility visibility, DoneCallback onSuccess,
                                   ErrorCallback onError) {
    auto account = session();
    if (!account) return answer(Status(account.error()), std::move(onSuccess), std::move(onError));
    // There is no account parameter: the changes go to the session's own account.
    answer(services_->records().updateUserData(account.value(), changes, visibility),
           std::move(onSuccess), std::move(onError));
}

void InprocBackend::getFriendsList(SuccessCallback<std::vector<FriendInfo>> onSuccess,
                                   ErrorCallback onError) {
    auto account = session();
    if (!account) {
        return answer(Result<std::vector<FriendInfo>>(account.error()), std::move(onSuccess),
                      std::move(onError));
    }
    answer(services_->friends().friends(account.value()), std::move(onSuccess), std::move(onError));
}

void InprocBackend::addFriend(const std::string& friendAccountId, DoneCallback onSuccess,
                              ErrorCallback onError) {
    auto account = session();
    if (!account) return answer(Status(account.error()), std::move(onSuccess), std::move(onError));
    answer(services_->friends().addFriend(account.value(), friendAccountId), std::move(onSuccess),
           std::move(onError));
}

void InprocBackend::removeFriend(const std::string& friendAccountId, DoneCallback onSuccess,
                                 ErrorCallback onError) {
    auto account = session();
    if (!account) return answer(Status(account.error()), std::move(onSuccess), std::move(onError));
    answer(services_->friends().removeFriend(account.value(), friendAccountId),
           std::move(onSuccess), std::move(onError));
}

void InprocBackend::getTitleNews(int count, SuccessCallback<std::vector<TitleNewsItem>> onSuccess,
                                 ErrorCallback onError) {
    auto account = session();
    // The account itself is not passed on to the news service; the check only makes news need a
    // valid session like the other requests.
    if (!account) {
        return answer(Result<std::vector<TitleNewsItem>>(account.error()), std::move(onSuccess),
                      std::move(onError));
    }
    answer(services_->news().news(count), std::move(onSuccess), std::move(onError));
}

void InprocBackend::getRealtimeToken(const std::string& applicationId,
                                     SuccessCallback<std::string> onSuccess,
                                     ErrorCallback onError) {
    auto account = session();
    if (!account) return answer(Result<std::string>(account.error()), std::move(onSuccess), std::move(onError));
    // The token is issued for the account behind the ticket, so a caller cannot name a different
    // one.
    answer(services_->tokens().issue(account.value(), applicationId), std::move(onSuccess),
           std::move(onError));
}

void InprocBackend::poll() {
    if (queue_.empty()) return;  // most frames: no answer on its way
    // Callbacks run inside this loop, and one that sends a new request pushes into queue_ while
    // the loop is still going.
    for (auto& deliver : queue_.takeDue()) deliver();
}

}  // namespace ludo::inproc
