// Where the network clients find ludo-server, and their time limits. The time source is what
// the background allowance is measured in; it defaults to the steady clock, and tests hand in
// a virtual one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ludo::net {

struct NetOptions {
    std::string host = "127.0.0.1";
    std::string port = "7780";
    double connectTimeoutSeconds = 10;
    double requestTimeoutSeconds = 15;
    std::function<double()> timeSource;  // seconds; empty: steady clock
    // Emulated network on top of the real one: every realtime message is held after it arrived
    // for this many seconds of the time source, plus up to `jitter` more, order kept.
    double receiveLatency = 0;
    double receiveJitter = 0;
    std::uint64_t receiveSeed = 1;
};

// "host:port" into the options; false on a malformed text.
bool setServerAddress(NetOptions& options, const std::string& hostPort);

double steadySeconds();

}  // namespace ludo::net
