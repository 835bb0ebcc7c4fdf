// One player's network clients for the end-to-end tests, with the shared recorder, and a
// pump that polls every client until a condition holds (bounded by a generous time-out, so a
// loaded machine slows the test down rather than failing it).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/NetBackend.h"
#include "platform/net/NetChat.h"
#include "platform/net/NetRealtime.h"
#include "tests/support/ServiceRecorder.h"

namespace ludo::nettest {

using Recorder = testsupport::ServiceRecorder;

class NetDevice {
public:
    // realtimeAddress: where the realtime client connects, when not to the server itself (a
    // proxy between them).
    explicit NetDevice(const std::string& serverAddress, std::function<double()> timeSource = {},
                       const std::string& realtimeAddress = {});
    ~NetDevice();

    // Logs in with a custom id, takes a token and connects realtime and chat; false on failure.
    bool goOnline(const std::string& customId);

    void poll();
    net::NetBackend& backend() { return *backend_; }
    net::NetRealtime& realtime() { return *realtime_; }
    net::NetChat& chat() { return *chat_; }
    const std::string& accountId() const { return accountId_; }
    const std::string& token() const { return token_; }
    Recorder& rec() { return rec_; }
    // Drops the realtime client without a goodbye, like a device that vanished.
    void dropRealtime();

private:
    net::NetOptions options_;
    std::unique_ptr<net::NetBackend> backend_;
    std::unique_ptr<net::NetRealtime> realtime_;
    std::unique_ptr<net::NetChat> chat_;
    Recorder rec_;
    std::string accountId_;
    std::string token_;
};

// Polls the devices until cond() holds or the time-out passes; true when it held.
bool pumpUntil(std::vector<NetDevice*> devices, const std::function<bool()>& cond, double timeoutSeconds = 30);

}  // namespace ludo::nettest
