// Server address parsing and the default clock of the network clients.
#include "platform/net/NetOptions.h"

#include <chrono>

namespace ludo::net {

bool setServerAddress(NetOptions& options, const std::string& hostPort) {
    auto colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= hostPort.size()) return false;
    std::string host = hostPort.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    options.host = host;
    options.port = hostPort.substr(colon + 1);
    return true;
}

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace ludo::net
