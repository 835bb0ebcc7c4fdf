// Chat presence and private messages, in memory. A connection authenticates with a realtime
// token (the game reuses the one it got for the realtime service, so the token's application
// id is not checked here; its account must be the user name).
// Presence is per account: the status last set by any of its connections, offline once it has
// none. Invisible is shown to others as offline. Every connection that follows an account gets
// its status changes; a private message goes to every connection of the target and is echoed
// to the sending connection.
// With a PresenceBus attached, accounts connected to other nodes are followed and messaged
// through it as if they were here.
// Thread-safe: one mutex; sinks are called under it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "protocol/ChatTypes.h"
#include "protocol/ServiceError.h"
#include "server/core/PresenceBus.h"
#include "server/core/Sinks.h"
#include "server/core/Settings.h"
#include "server/core/TokenService.h"

namespace ludo::core {

class ChatService {
public:
    ChatService(TokenService& tokens, const ServiceSettings& settings);
    ~ChatService();

    // On success the sink at once gets Connected.
    Result<ConnectionId> connect(const ChatAuth& auth, const std::string& applicationId,
                                 const std::string& appVersion, ChatSink sink);
    // The account goes offline when this was its last connection; followers are told.
    void disconnect(ConnectionId connection, bool tellClient);

    Status subscribe(ConnectionId connection, const std::vector<std::string>& channels);
    Status unsubscribe(ConnectionId connection, const std::vector<std::string>& channels);
    Status setOnlineStatus(ConnectionId connection, int status, const std::string& message);
    // Followed accounts that are not offline are reported at once.
    Status addFriends(ConnectionId connection, const std::vector<std::string>& userIds);
    Status removeFriends(ConnectionId connection, const std::vector<std::string>& userIds);
    Status sendPrivateMessage(ConnectionId connection, const std::string& target,
                              const std::string& message);

    // Shares presence and private messages with other nodes from now on (before any
    // connection). The bus must outlive this service.
    void attachBus(PresenceBus* bus);
    // What another node announced: its account's status changed, or a private message came
    // for an account connected here. Called by the bus's listener.
    void remoteStatus(const std::string& account, int shownStatus, const std::string& message);
    void remotePrivateMessage(const std::string& target, const chat::PrivateMessage& message);

    // Status others see for an account (Offline when not connected).
    int statusOf(const std::string& userId) const;
    std::size_t connectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ludo::core
