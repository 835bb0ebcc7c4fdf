// The in-process realtime client.
#include "platform/inproc/InprocRealtime.h"

#include "base/Log.h"
#include "server/core/Commands.h"

namespace ludo::inproc {

// Links one device to the shared room service: commands run at once, while messages back wait in a
// queue until poll() passes them to receive(). The connection id is zero when there is no
// connection, which sending, disconnecting and the pause timeout all check. A pause only records a
// time; poll() has to keep running for the timeout to take effect.
InprocRealtime::InprocRealtime(std::shared_ptr<core::Services> services, LatencyOptions latency)
    : services_(std::move(services)), queue_(std::make_shared<Queue>(std::move(latency))) {}

InprocRealtime::~InprocRealtime() {
    // Gone without a goodbye: the others see this player leave.
    if (connection_ != 0) services_->rooms().disconnect(connection_, DisconnectCause::ConnectionLost);
}

void InprocRealtime::send(const std::string& what, RealtimeCommand command) {
    Status status = core::execute(services_->rooms(), connection_, command);
    // The caller gets no return value, so a refusal shows up only in this log line.
    if (!status) log("Realtime " + what + " refused: " + status.error().message);
}

void InprocRealtime::connect(const RealtimeAuth& auth, const std::string& applicationId,
                             const std::string& gameVersion) {
    if (connection_ != 0) {
        log("Realtime connect ignored: already connected");
        return;
    }
    std::weak_ptr<Queue> weak = queue_;
    auto result = services_->rooms().connect(auth, applicationId, gameVersion,
                                             [weak](RealtimeMessage message) {
                                                 if (auto q = weak.lock()) q->push(std::move(message));
                                             },
                                             {}, features());
    if (!result) {
        log("Realtime authentication failed: " + result.error().message);
        // connection_ stays 0, so connect() can be tried again; the failure itself is reported
        // from poll().
        queue_->push(rt::Disconnected{DisconnectCause::AuthenticationFailed});
        return;
    }
    connection_ = result.value();
    connecting(auth.userName);
}

void InprocRealtime::disconnect() {
    if (connection_ == 0) return;
    services_->rooms().disconnect(connection_, DisconnectCause::DisconnectByClient);
    connection_ = 0;
}

void InprocRealtime::setApplicationPaused(bool paused) {
    if (paused) {
        // Only the first pause counts: paused at 10 s and again at 15 s, the allowance still runs
        // from 10 s.
        if (!pausedAt_) pausedAt_ = queue_->now();
    } else {
        pausedAt_.reset();
    }
}

void InprocRealtime::poll() {
    // The background allowance runs out: the service drops this player like a lost device.
    if (pausedAt_ && connection_ != 0 && queue_->hasTime() &&
        queue_->now() - *pausedAt_ > backgroundTimeout()) {
        // Reached only when more than the allowance has passed, not exactly at it, and only if the
        // queue has a time source.
        services_->rooms().disconnect(connection_, DisconnectCause::BackgroundTimeout);
        connection_ = 0;
        pausedAt_.reset();
    }
    if (queue_->empty()) return;  // most frames: nothing on its way
    for (auto& message : queue_->takeDue()) {
        // A delivered disconnect ends the pause count, so old pause time is not held against a
        // later connection.
        if (std::holds_alternative<rt::Disconnected>(message)) pausedAt_.reset();
        receive(message);
    }
}

}  // namespace ludo::inproc
