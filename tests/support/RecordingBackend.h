// A backend double that records every request and answers when the test says so, for checks on
// what was sent and in which order.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace ludo::testing {

// Stands in for the backend service and leaves the timing of answers to the test. A supported call
// queues a closure in pending_, and nothing reaches the caller until poll() runs the queue in call
// order. Reads and updates of user data are noted at the moment of the call, so a test can check
// them before any answer. The closures look at the public settings only when they run, so a change
// made between call and poll still counts. They also hold this, so the object must outlive them.
class RecordingBackend : public IBackend {
public:
    struct Update {
        std::map<std::string, std::string> changes;
        UserDataVisibility visibility;
    };
    // Holds failed updates too, as the entry is made before the outcome is decided.
    std::vector<Update> updates;
    std::vector<std::string> userDataReads;
    // Records answered by getUserData, by account id; a missing id fails.
    std::map<std::string, UserData> records;
    bool failUpdates = false;
    // Guest logins answer with this account (a new one); the realtime token is refused.
    LoginResult guestLogin{"acc-guest", true};
    bool refuseToken = true;

    void setTitleId(const std::string& id) override { title_ = id; }
    const std::string& titleId() const override { return title_; }
    // Answers with success whatever the id, and leaves accountId() as it was: it still gives "me",
    // not "acc-guest".
    void loginWithCustomId(const std::string&, bool, SuccessCallback<LoginResult> ok, ErrorCallback) override {
        pending_.push_back([this, ok] { ok(guestLogin); });
    }
    // The calls with empty bodies never answer, neither with success nor with failure, so a test
    // that waits for one of their callbacks will not get it.
    void loginWithEmail(const std::string&, const std::string&, SuccessCallback<LoginResult>, ErrorCallback) override {}
    void registerUser(const std::string&, const std::string&, const std::string&, SuccessCallback<LoginResult>,
                      ErrorCallback) override {}
    void sendAccountRecoveryEmail(const std::string&, DoneCallback, ErrorCallback) override {}
    void resetPassword(const std::string&, const std::string&, DoneCallback, ErrorCallback) override {}
    void loginWithSocial(const std::string&, bool, SuccessCallback<LoginResult>, ErrorCallback) override {}
    void linkSocialAccount(const std::string&, bool, DoneCallback, ErrorCallback) override {}
    const std::string& accountId() const override { return account_; }
    // True from the start, so code that requires a login can be tested without one.
    bool isLoggedIn() const override { return true; }
    void updateDisplayName(const std::string&, SuccessCallback<std::string>, ErrorCallback) override {}
    void getUserData(const std::string& id, SuccessCallback<UserData> ok, ErrorCallback fail) override {
        userDataReads.push_back(id);
        pending_.push_back([this, id, ok, fail] {
            // Looked up at delivery: a record added after the call but before poll() is still
            // found.
            auto it = records.find(id);
            if (it != records.end()) {
                ok(it->second);
            } else {
                fail(serviceError(ErrorCode::AccountNotFound, "no such account"));
            }
        });
    }
    void updateUserData(const std::map<std::string, std::string>& changes, UserDataVisibility visibility,
                        DoneCallback ok, ErrorCallback fail) override {
        updates.push_back({changes, visibility});
        // An update is only recorded, not applied to records; a test that wants to read it back
        // must put it there itself.
        pending_.push_back([this, ok, fail] {
            if (failUpdates) {
                fail(serviceError(ErrorCode::LimitExceeded, "too many keys"));
            } else {
                ok();
            }
        });
    }
    void getFriendsList(SuccessCallback<std::vector<FriendInfo>>, ErrorCallback) override {}
    void addFriend(const std::string&, DoneCallback, ErrorCallback) override {}
    void removeFriend(const std::string&, DoneCallback, ErrorCallback) override {}
    void getTitleNews(int, SuccessCallback<std::vector<TitleNewsItem>>, ErrorCallback) override {}
    void getRealtimeToken(const std::string&, SuccessCallback<std::string> ok, ErrorCallback fail) override {
        pending_.push_back([this, ok, fail] {
            if (refuseToken) {
                fail(serviceError(ErrorCode::NotAuthenticated, "token refused"));
            } else {
                ok("token-123");
            }
        });
    }
    void poll() override {
        // The queue is moved out first because an answer may make a new request. That request goes
        // into the fresh pending_ and waits for the next poll(), and the loop's iterators stay
        // valid. For example, a login answer that asks for user data needs two polls to finish.
        auto due = std::move(pending_);
        pending_.clear();
        for (auto& answer : due) answer();
    }

private:
    std::string title_;
    std::string account_ = "me";
    std::deque<std::function<void()>> pending_;
};

// A record entry with just a value.
inline UserDataRecord entry(std::string value) { return UserDataRecord{std::move(value), 0, UserDataVisibility::Public}; }

}  // namespace ludo::testing
