// Where the network clients find ludo-server, and their time limits. The time source is what
// the background allowance is measured in; it defaults to the steady clock, and tests hand in
// a virtual one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ludo::net {

// Several nodes of one deployment, tried in order. A client that cannot reach the node it is
// on moves on to the next, once round the list per attempt; the clients of one device share
// the list (copies of one NetOptions do), so they stay together on the node that answered.
struct ServiceAddresses {
    struct Address {
        std::string host;
        std::string port;
    };
    std::vector<Address> list;
    std::size_t current = 0;
};

struct NetOptions {
    std::string host = "127.0.0.1";
    std::string port = "7780";
    std::shared_ptr<ServiceAddresses> addresses;  // empty: host and port only
    double connectTimeoutSeconds = 10;
    double requestTimeoutSeconds = 15;
    // How long the realtime client keeps trying to take its seat back after a cut before it
    // reports the connection lost (0: at once). A little over the service's usual grace.
    double reconnectSeconds = 25;
    std::function<double()> timeSource;  // seconds; empty: steady clock
    // Emulated network on top of the real one: every realtime message is held after it arrived
    // for this many seconds of the time source, plus up to `jitter` more, order kept.
    double receiveLatency = 0;
    double receiveJitter = 0;
    std::uint64_t receiveSeed = 1;
};

// "host:port", or several comma-separated ("a:7780,b:7780"), into the options; false on a
// malformed text. The first is where the clients start.
bool setServerAddress(NetOptions& options, const std::string& hostPort);

// Where a connection attempt goes now: its index in the list (0 without one) and address.
struct AddressChoice {
    std::size_t index = 0;
    ServiceAddresses::Address address;
};
AddressChoice currentAddress(const NetOptions& options);
// After a failed connect to `tried` by an attempt that began at `first`: the next address to
// try (the list moves on for every client that shares it), or nothing when the attempt has
// been once round the list.
std::optional<AddressChoice> nextAddress(const NetOptions& options, std::size_t first, std::size_t tried);

double steadySeconds();

}  // namespace ludo::net
