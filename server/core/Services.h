// The services' meaning, independent of any transport. One Services object holds a store, a
// clock, a mail outbox and the settings, and the services built on them:
//
//   AccountService&    accounts()  loginWithCustomId / loginWithEmail / registerUser /
//                                  loginWithSocial / linkSocialAccount (NotConfigured without a
//                                  SocialTokenVerifier) / sendAccountRecoveryEmail /
//                                  resetPassword / authenticate(ticket) -> account id / logout /
//                                  updateDisplayName / account
//   PlayerDataService& records()   getUserData(requester, target) / updateUserData(account,
//                                  changes, visibility)
//   FriendService&     friends()   addFriend / removeFriend / friends(account)
//   NewsService&       news()      addNews(title, body) / news(count)
//   TokenService&      tokens()    issue(account, application id) / verify(token, user, app)
//   RoomService&       rooms()     connect(auth, app, version, sink) -> connection; lobby,
//                                  findRoom, joinRandomRoom, createRoom, joinRoom, leaveRoom,
//                                  setRoomOpen/Visible/Properties, raiseEvent; disconnect
//   ChatService&       chat()      connect(auth, app, version, sink) -> connection; subscribe,
//                                  setOnlineStatus, addFriends/removeFriends,
//                                  sendPrivateMessage; disconnect
//
// Backend calls from a transport: authenticate the ticket with accounts().authenticate, then
// call the service with the account id it answers; never trust an account id from the client.
// Realtime and chat are connection-oriented: a connection's messages (RealtimeMessages.h,
// ChatMessages.h) reach its sink in order. Every service is thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "server/core/AccountService.h"
#include "server/core/ChatService.h"
#include "server/core/Clock.h"
#include "server/core/FriendService.h"
#include "server/core/MailOutbox.h"
#include "server/core/NewsService.h"
#include "server/core/PlayerDataService.h"
#include "server/core/RoomService.h"
#include "server/core/Settings.h"
#include "server/core/TokenService.h"
#include "server/store/Store.h"

namespace ludo::core {

class Services {
public:
    // The clock and the outbox are shared so a test can keep a handle on them.
    Services(std::unique_ptr<store::Store> store, std::shared_ptr<const Clock> clock,
             std::shared_ptr<MailOutbox> mail, ServiceSettings settings);
    ~Services();

    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    AccountService& accounts() { return accounts_; }
    PlayerDataService& records() { return records_; }
    FriendService& friends() { return friends_; }
    NewsService& news() { return news_; }
    TokenService& tokens() { return tokens_; }
    RoomService& rooms() { return rooms_; }
    ChatService& chat() { return chat_; }

    store::Store& store() { return *store_; }
    const Clock& clock() const { return *clock_; }
    const ServiceSettings& settings() const { return settings_; }

    // Drops expired sessions and tokens from the store; a server calls it now and then.
    void purgeExpired();

    // Where the draw records of finished matches are added to the players' records. By default
    // at once, in the call that finished the match; a server hands them to a thread of its
    // own, so that a realtime command never waits for the store (a durable write can take
    // long, and every connection served by that network thread would wait with it). The
    // runner must keep the order it is given: each record adds to what the one before wrote.
    using ArchiveRunner = std::function<void(std::function<void()> work)>;
    void setArchiveRunner(ArchiveRunner run);

private:
    std::unique_ptr<store::Store> store_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<MailOutbox> mail_;
    ServiceSettings settings_;
    AccountService accounts_;
    PlayerDataService records_;
    FriendService friends_;
    NewsService news_;
    TokenService tokens_;
    RoomService rooms_;
    ChatService chat_;
};

}  // namespace ludo::core
