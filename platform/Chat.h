// The chat service as the game sees it: own online status, the status of followed friends and
// private messages. Callbacks run on the main thread from service() / poll(), between frames.
#pragma once

#include <string>
#include <vector>

#include "platform/DeviceServices.h"
#include "protocol/ChatTypes.h"
#include "protocol/ServiceError.h"

namespace ludo {

// Every method has an empty default; the game handles connected, subscribed, disconnected,
// status update and private message, and ignores the rest.
class IChatListener {
public:
    virtual ~IChatListener() = default;

    virtual void onConnected() {}
    virtual void onDisconnected() {}
    virtual void onChatStateChange(ChatState /*state*/) {}
    virtual void onSubscribed(const std::vector<std::string>& /*channels*/,
                              const std::vector<bool>& /*results*/) {}
    virtual void onUnsubscribed(const std::vector<std::string>& /*channels*/) {}
    // A followed user's status; a user who goes offline is reported with Offline.
    virtual void onStatusUpdate(const std::string& /*user*/, int /*status*/, bool /*gotMessage*/,
                                const std::string& /*message*/) {}
    // Delivered to the target and echoed to the sender (sender == own user id).
    virtual void onPrivateMessage(const std::string& /*sender*/, const std::string& /*message*/,
                                  const std::string& /*channelName*/) {}
    virtual void onGetMessages(const std::string& /*channelName*/,
                               const std::vector<std::string>& /*senders*/,
                               const std::vector<std::string>& /*messages*/) {}
    virtual void onUserSubscribed(const std::string& /*channel*/, const std::string& /*user*/) {}
    virtual void onUserUnsubscribed(const std::string& /*channel*/, const std::string& /*user*/) {}
    virtual void debugReturn(const std::string& /*message*/) {}
};

// Polled once per frame by the device (IPolledService), so answers land between frames.
class IChat : public IPolledService {
public:
    virtual ~IChat() = default;

    // Starts connecting; onConnected, or onDisconnected when the service refuses the token.
    // Connecting again after a disconnection opens a new connection.
    virtual void connect(const ChatAuth& auth, const std::string& applicationId,
                         const std::string& appVersion) = 0;
    virtual void disconnect() = 0;
    virtual ChatState state() const = 0;
    virtual bool isConnected() const = 0;
    virtual const std::string& userId() const = 0;

    // Services the connection: delivers what has arrived. The game calls it once per frame; the
    // device may poll as well, calling both in one frame delivers nothing twice.
    virtual void service() = 0;
    void poll() override { service(); }

    virtual bool subscribe(const std::vector<std::string>& channels) = 0;
    virtual bool unsubscribe(const std::vector<std::string>& channels) = 0;
    // Own status as others see it; message is optional text shown with it.
    virtual bool setOnlineStatus(int status, const std::string& message = {}) = 0;
    // Users whose status this connection follows (added ones are reported at once).
    virtual bool addFriends(const std::vector<std::string>& userIds) = 0;
    virtual bool removeFriends(const std::vector<std::string>& userIds) = 0;
    virtual bool sendPrivateMessage(const std::string& target, const std::string& message) = 0;

    // Not owned; remove before destroying. Safe to call from inside a callback.
    virtual void addListener(IChatListener& listener) = 0;
    virtual void removeListener(IChatListener& listener) = 0;
};

}  // namespace ludo
