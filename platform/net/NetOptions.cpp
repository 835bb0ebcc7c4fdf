// Server address parsing and the default clock of the network clients.
#include "platform/net/NetOptions.h"

#include <chrono>

namespace ludo::net {

namespace {

// Turns address text into host and port pairs and picks the one a connection attempt should use.
// setServerAddress() fills the options, currentAddress() gives the starting point, and
// nextAddress() moves on after a failure, changing the list that copies of the options share. The
// split is at the last colon, so "[::1]:7780" gives host ::1 and port 7780.
std::optional<ServiceAddresses::Address> parseOne(const std::string& hostPort) {
    auto colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= hostPort.size()) return std::nullopt;
    std::string host = hostPort.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return ServiceAddresses::Address{host, hostPort.substr(colon + 1)};
}

}  // namespace

bool setServerAddress(NetOptions& options, const std::string& hostPort) {
    std::vector<ServiceAddresses::Address> list;
    std::size_t from = 0;
    for (;;) {
        auto cut = hostPort.find(',', from);
        auto one = parseOne(hostPort.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
        if (!one) return false;
        list.push_back(std::move(*one));
        if (cut == std::string::npos) break;
        from = cut + 1;
    }
    // The options change only after every entry has parsed: "a:7780," with its empty last entry
    // returns false and leaves them as they were.
    options.host = list.front().host;
    options.port = list.front().port;
    options.addresses.reset();
    if (list.size() > 1) options.addresses = std::make_shared<ServiceAddresses>(ServiceAddresses{std::move(list), 0});
    return true;
}

AddressChoice currentAddress(const NetOptions& options) {
    if (!options.addresses) return {0, {options.host, options.port}};
    const auto& a = *options.addresses;
    return {a.current, a.list[a.current]};
}

std::optional<AddressChoice> nextAddress(const NetOptions& options, std::size_t first, std::size_t tried) {
    if (!options.addresses) return std::nullopt;
    auto& a = *options.addresses;
    const std::size_t next = (tried + 1) % a.list.size();
    // With three addresses, first 1 and tried 0, next is 1 again, so the round is over.
    if (next == first) return std::nullopt;
    // Another client may have moved on already: the list follows the latest failure only.
    if (a.current == tried) a.current = next;
    return AddressChoice{next, a.list[next]};
}

// The clock's starting point is arbitrary, so only the difference between two readings means
// anything.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace ludo::net
