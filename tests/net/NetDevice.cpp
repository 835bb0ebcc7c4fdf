// Test devices on the network clients.
#include "NetDevice.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ludo::nettest {

// Backend and chat always go to serverAddress. The realtime client gets its own copy of the
// options, so a proxy can stand in its line alone. The copy is made after timeSource is set, so
// all three share the same clock.
NetDevice::NetDevice(const std::string& serverAddress, std::function<double()> timeSource,
                     const std::string& realtimeAddress) {
    net::setServerAddress(options_, serverAddress);
    options_.timeSource = std::move(timeSource);
    backend_ = std::make_unique<net::NetBackend>(options_);
    auto realtimeOptions = options_;
    if (!realtimeAddress.empty()) net::setServerAddress(realtimeOptions, realtimeAddress);
    realtime_ = std::make_unique<net::NetRealtime>(realtimeOptions);
    chat_ = std::make_unique<net::NetChat>(options_);
    rec_.attach(*realtime_);
    chat_->addListener(rec_);
}

NetDevice::~NetDevice() {
    // The recorder must be detached here: rec_ is declared after the clients, so it is destroyed
    // before them. The realtime client may already be gone through dropRealtime().
    if (realtime_) realtime_->removeListener(rec_);
    chat_->removeListener(rec_);
}

void NetDevice::poll() {
    backend_->poll();
    if (realtime_) realtime_->poll();
    chat_->poll();
}

// From here on realtime() has nothing to refer to; poll() and the destructor check for that.
void NetDevice::dropRealtime() { realtime_.reset(); }

bool NetDevice::goOnline(const std::string& customId) {
    bool failed = false;
    backend_->loginWithCustomId(customId, true, [&](const LoginResult& r) { accountId_ = r.accountId; },
                                [&](const ServiceError&) { failed = true; });
    // The wait also ends on an error, so failed has to be looked at again after the pump returns
    // true.
    if (!pumpUntil({this}, [&] { return failed || !accountId_.empty(); }) || failed) return false;
    backend_->getRealtimeToken("ludo-test", [&](const std::string& t) { token_ = t; },
                               [&](const ServiceError&) { failed = true; });
    if (!pumpUntil({this}, [&] { return failed || !token_.empty(); }) || failed) return false;
    realtime_->connect(RealtimeAuth{accountId_, token_, accountId_}, "ludo-test", "1.4");
    chat_->connect(ChatAuth{accountId_, accountId_, token_}, "ludo-chat", "1.4");
    return pumpUntil({this}, [&] { return realtime_->isConnected() && chat_->isConnected(); });
}

// Conditions are checked after each round of polling and before the clock, so even a time-out of 0
// gives every device one poll.
bool pumpUntil(std::vector<NetDevice*> devices, const std::function<bool()>& cond, double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (true) {
        for (auto* d : devices) d->poll();
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace ludo::nettest
