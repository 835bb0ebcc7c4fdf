// The realtime client over the in-process room service. Commands run at once; everything the
// service sends back is queued per connection (in order, with the device's latency) and handed
// to the shared client state machine from poll().
#pragma once

#include <memory>
#include <optional>

#include "platform/RealtimeClient.h"
#include "platform/DeliveryQueue.h"
#include "server/core/Services.h"

namespace ludo::inproc {

class InprocRealtime final : public RealtimeClient {
public:
    InprocRealtime(std::shared_ptr<core::Services> services, LatencyOptions latency);
    ~InprocRealtime() override;

    void connect(const RealtimeAuth& auth, const std::string& applicationId,
                 const std::string& gameVersion) override;
    void disconnect() override;
    void setApplicationPaused(bool paused) override;
    void flush() override {}
    void poll() override;

private:
    using Queue = DeliveryQueue<RealtimeMessage>;

    bool canSend() const override { return connection_ != 0; }
    void send(const std::string& what, RealtimeCommand command) override;

    std::shared_ptr<core::Services> services_;
    std::shared_ptr<Queue> queue_;
    core::ConnectionId connection_ = 0;
    std::optional<double> pausedAt_;
};

}  // namespace ludo::inproc
