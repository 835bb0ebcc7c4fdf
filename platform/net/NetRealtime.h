// The realtime client over WebSocket (/v1/realtime). Commands go out through the codec; what
// the server sends is decoded and handed to the shared client state machine, all from poll().
// A lost connection reports onDisconnected, after what arrived before it. While the application is paused longer than the
// background allowance, the client disconnects (BackgroundTimeout).
#pragma once

#include <boost/asio/io_context.hpp>

#include <memory>
#include <optional>

#include "platform/DeliveryQueue.h"
#include "platform/RealtimeClient.h"
#include "platform/net/NetOptions.h"
#include "platform/net/WsClient.h"

namespace ludo::net {

class NetRealtime final : public RealtimeClient {
public:
    explicit NetRealtime(NetOptions options);
    ~NetRealtime() override;

    void connect(const RealtimeAuth& auth, const std::string& applicationId, const std::string& gameVersion) override;
    void disconnect() override;
    void setApplicationPaused(bool paused) override;
    void flush() override;
    void poll() override;

    // Messages sent and received so far; a simulation watches it to let the wire settle.
    std::uint64_t traffic() const { return traffic_; }
    // A connection on its way up: nothing has come back on it yet.
    bool opening() const { return ws_ && !answered_ && !closingCause_; }
    // What a simulation needs to know when everything it sent has arrived: the relayed copies
    // that the events sent so far should make (one per other member of the room, as this client
    // knew it when sending; for a roll request of checked dice, the service's answer to every
    // member), the events received, and the commands of other kinds sent.
    std::uint64_t relaysExpected() const { return relaysExpected_; }
    std::uint64_t eventsReceived() const { return eventsReceived_; }
    std::uint64_t otherCommandsSent() const { return otherCommandsSent_; }

private:
    bool canSend() const override { return ws_ && !closingCause_; }
    void send(const std::string& what, RealtimeCommand command) override;
    double now() const;
    void onMessage(const std::string& text);
    void onClosed(const WsCloseInfo& info);
    void open();
    // Tries again after a cut: at once, then after 0.5, 1, 2, 2 ... seconds.
    void scheduleRetry();

    struct Retry {
        double since = 0;   // when the cut happened
        double next = 0;    // when the next attempt starts
        int attempts = 0;
    };

    NetOptions options_;
    boost::asio::io_context ioc_{1};
    std::unique_ptr<WsClient> ws_;
    DeliveryQueue<RealtimeMessage> arrived_;  // received, waiting out the emulated latency
    std::optional<double> pausedAt_;
    std::optional<DisconnectCause> closingCause_;  // why we are closing, once we decided to
    RealtimeAuth auth_;
    std::string applicationId_;
    std::string gameVersion_;
    std::optional<Retry> retry_;  // set while taking the seat back after a cut
    std::uint64_t traffic_ = 0;
    bool answered_ = false;  // the open connection has received something
    std::uint64_t relaysExpected_ = 0;
    std::uint64_t eventsReceived_ = 0;
    std::uint64_t otherCommandsSent_ = 0;
};

}  // namespace ludo::net
