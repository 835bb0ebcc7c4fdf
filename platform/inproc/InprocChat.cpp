// The in-process chat client.
#include "platform/inproc/InprocChat.h"

#include "base/Log.h"
#include "server/core/Commands.h"

namespace ludo::inproc {

// Connects one device to the shared chat service and queues what the service sends, so messages
// reach receive() only from service(). Commands go the other way at once, through send(). A
// nonzero connection_ marks a live connection and decides whether connect() and disconnect() do
// anything.
InprocChat::InprocChat(std::shared_ptr<core::Services> services, LatencyOptions latency)
    : services_(std::move(services)), queue_(std::make_shared<Queue>(std::move(latency))) {}

InprocChat::~InprocChat() {
    if (connection_ != 0) services_->chat().disconnect(connection_, false);
}

void InprocChat::connect(const ChatAuth& auth, const std::string& applicationId,
                         const std::string& appVersion) {
    if (connection_ != 0) {
        log("Chat connect ignored: already connected");
        return;
    }
    // The service keeps the callback, so it holds the queue weakly: once this client is gone, late
    // messages are dropped.
    std::weak_ptr<Queue> weak = queue_;
    auto result = services_->chat().connect(auth, applicationId, appVersion,
                                            [weak](ChatMessage message) {
                                                if (auto q = weak.lock()) q->push(std::move(message));
                                            });
    // Comes before the result check, so a refused login also passes through connecting before its
    // queued Disconnected arrives.
    connecting(auth);
    if (!result) {
        log("Chat authentication failed: " + result.error().message);
        queue_->push(chat::Disconnected{});
        return;
    }
    connection_ = result.value();
}

void InprocChat::disconnect() {
    if (connection_ == 0) return;
    services_->chat().disconnect(connection_, true);
    // Cleared at once, so canSend() is false while messages already queued still wait for
    // service().
    connection_ = 0;
    setState(ChatState::Disconnecting);
}

bool InprocChat::send(const std::string& what, ChatCommand command) {
    Status status = core::execute(services_->chat(), connection_, command);
    if (!status) {
        log("Chat " + what + " refused: " + status.error().message);
        return false;
    }
    return true;
}

void InprocChat::service() {
    if (queue_->empty()) return;  // most frames: no message on its way
    for (auto& message : queue_->takeDue()) receive(message);
}

}  // namespace ludo::inproc
