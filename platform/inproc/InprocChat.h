// The chat client over the in-process chat service: commands run at once, what the service sends
// back is queued (in order, with the device's latency) and handed to the shared chat state
// machine from service().
#pragma once

#include <memory>

#include "platform/ChatClient.h"
#include "platform/DeliveryQueue.h"
#include "server/core/Services.h"

namespace ludo::inproc {

class InprocChat final : public ChatClient {
public:
    InprocChat(std::shared_ptr<core::Services> services, LatencyOptions latency);
    ~InprocChat() override;

    void connect(const ChatAuth& auth, const std::string& applicationId,
                 const std::string& appVersion) override;
    void disconnect() override;
    void service() override;

private:
    using Queue = DeliveryQueue<ChatMessage>;
    bool canSend() const override { return connection_ != 0; }
    bool send(const std::string& what, ChatCommand command) override;

    std::shared_ptr<core::Services> services_;
    std::shared_ptr<Queue> queue_;
    core::ConnectionId connection_ = 0;
};

}  // namespace ludo::inproc
