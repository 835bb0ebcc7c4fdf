// The realtime client over WebSocket.
#include "platform/net/NetRealtime.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <iterator>

#include "base/Log.h"
#include "protocol/DiceDraw.h"
#include "protocol/RealtimeCodec.h"

namespace ludo::net {

namespace {
LatencyOptions receiveDelay(const NetOptions& o, std::function<double()> now) {
    LatencyOptions out;
    if (o.receiveLatency <= 0 && o.receiveJitter <= 0) return out;  // handed over at the next poll
    out.timeSource = std::move(now);
    out.latency = o.receiveLatency;
    out.jitter = o.receiveJitter;
    out.seed = o.receiveSeed;
    return out;
}
}  // namespace

NetRealtime::NetRealtime(NetOptions options)
    : options_(std::move(options)), arrived_(receiveDelay(options_, [this] { return now(); })) {}

NetRealtime::~NetRealtime() = default;  // closing the socket tells the server at once

double NetRealtime::now() const { return options_.timeSource ? options_.timeSource() : steadySeconds(); }

void NetRealtime::connect(const RealtimeAuth& auth, const std::string& applicationId,
                          const std::string& gameVersion) {
    if (ws_) {
        log("Realtime connect ignored: already connected");
        return;
    }
    closingCause_.reset();
    retry_.reset();
    connecting(auth.userName);
    auth_ = auth;
    applicationId_ = applicationId;
    gameVersion_ = gameVersion;
    open();
}

void NetRealtime::open() {
    WsClient::Handlers handlers;
    handlers.onMessage = [this](const std::string& text) { onMessage(text); };
    handlers.onClosed = [this](const WsCloseInfo& info) { onClosed(info); };
    ws_ = std::make_unique<WsClient>(ioc_, options_, "/v1/realtime", std::move(handlers));
    answered_ = false;
    // The token goes in the first message, never in the address.
    ++traffic_;
    ++otherCommandsSent_;
    ws_->send(codec::encode(rtc::Hello{auth_, applicationId_, gameVersion_, features()}));
    // Back after a cut: the seat first, with the last entry seen, before anything else.
    if (auto rejoin = rejoinCommand()) {
        ++traffic_;
        ++otherCommandsSent_;
        ws_->send(codec::encode(*rejoin));
    }
    ws_->start();
}

void NetRealtime::scheduleRetry() {
    static constexpr double kDelays[] = {0, 0.5, 1, 2};
    const int i = std::min(retry_->attempts, static_cast<int>(std::size(kDelays)) - 1);
    retry_->next = now() + kDelays[i];
}

void NetRealtime::disconnect() {
    if (retry_ && !ws_) {
        // Giving up on the way back: nothing is open, so the end is reported at once.
        retry_.reset();
        arrived_.push(rt::Disconnected{DisconnectCause::DisconnectByClient});
        return;
    }
    if (!ws_ || closingCause_) return;
    closingCause_ = DisconnectCause::DisconnectByClient;
    ws_->close();
}

void NetRealtime::setApplicationPaused(bool paused) {
    if (paused) {
        if (!pausedAt_) pausedAt_ = now();
        return;
    }
    // Coming back after the allowance ran out counts as having been dropped meanwhile.
    if (pausedAt_ && ws_ && !closingCause_ && now() - *pausedAt_ > backgroundTimeout()) {
        closingCause_ = DisconnectCause::BackgroundTimeout;
        ws_->close();
    }
    pausedAt_.reset();
}

void NetRealtime::flush() {
    // Writes start as soon as they are queued; running ready handlers pushes them on.
    ioc_.poll();
    ioc_.restart();
}

void NetRealtime::send(const std::string&, RealtimeCommand command) {
    ++traffic_;
    // An event of the game goes to every other member. Of the dice's own codes, the service
    // answers a roll request with one value to every member, the asker included; the others
    // it answers in ways of its own (or not at all).
    const auto* event = std::get_if<rtc::RaiseEvent>(&command);
    const int members = currentRoom() ? currentRoom()->playerCount() : 0;
    if (event && !dice::isDiceCode(event->code) && currentRoom())
        relaysExpected_ += static_cast<std::uint64_t>(std::max(members - 1, 0));
    else if (event && event->code == dice::code::RollRequest && currentRoom())
        relaysExpected_ += static_cast<std::uint64_t>(members);
    else
        ++otherCommandsSent_;
    ws_->send(codec::encode(command));
}

void NetRealtime::onMessage(const std::string& text) {
    ++traffic_;
    answered_ = true;
    auto message = codec::decodeRealtimeMessage(text);
    if (!message) {
        log("Realtime " + message.error().message);
        return;
    }
    if (std::holds_alternative<rt::Event>(message.value())) ++eventsReceived_;
    // The server says why before it closes; the closing itself reports the disconnection.
    if (auto bye = std::get_if<rt::Disconnected>(&message.value())) {
        if (!closingCause_) {
            closingCause_ = bye->cause == DisconnectCause::AuthenticationFailed ? bye->cause
                                                                                 : DisconnectCause::ServerDisconnect;
            if (bye->cause == DisconnectCause::AuthenticationFailed) log("Realtime authentication failed");
        }
        return;
    }
    if (std::holds_alternative<rt::Rejoined>(message.value())) retry_.reset();
    if (std::holds_alternative<rt::RejoinFailed>(message.value()) && !closingCause_) {
        // The seat is gone: this is the connection-lost road after all.
        retry_.reset();
        closingCause_ = DisconnectCause::ConnectionLost;
        ws_->close();
    }
    arrived_.push(std::move(message.value()));
}

void NetRealtime::onClosed(const WsCloseInfo& info) {
    // A cut: neither side said goodbye (a refused rejoin closes with a cause of its own).
    const bool cut = !closingCause_ && !info.byServer;
    DisconnectCause cause = DisconnectCause::ConnectionLost;
    if (closingCause_) {
        cause = *closingCause_;
    } else if (info.byServer) {
        cause = info.reason == "authentication failed" ? DisconnectCause::AuthenticationFailed
                                                       : DisconnectCause::ServerDisconnect;
    } else if (!info.failure.empty()) {
        log("Realtime connection lost: " + info.failure);
    }
    // The socket object may still be in its own completion; drop it after this round.
    if (ws_) boost::asio::post(ioc_, [dead = std::shared_ptr<WsClient>(std::move(ws_))] {});
    closingCause_.reset();
    // A cut in a room (no goodbye either way) is not the end yet: the seat is held for us.
    if (cut && options_.reconnectSeconds > 0 && (retry_ || isInRoom())) {
        if (!retry_) {
            retry_ = Retry{now(), 0, 0};
            reconnecting();
        }
        if (now() - retry_->since < options_.reconnectSeconds) {
            scheduleRetry();
            return;
        }
        log("Realtime seat not taken back in time");
    }
    retry_.reset();
    pausedAt_.reset();
    arrived_.push(rt::Disconnected{cause});
}

void NetRealtime::poll() {
    if (retry_ && !ws_ && now() >= retry_->next) {
        ++retry_->attempts;
        open();
    }
    // The background allowance runs out: the connection goes, as it would on a phone.
    if (pausedAt_ && ws_ && !closingCause_ && now() - *pausedAt_ > backgroundTimeout()) {
        closingCause_ = DisconnectCause::BackgroundTimeout;
        ws_->close();
    }
    ioc_.poll();
    ioc_.restart();
    for (auto& message : arrived_.takeDue()) receive(message);
}

}  // namespace ludo::net
