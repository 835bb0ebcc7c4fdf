// The simulator's own ludo-server child process.
#include "app/sim/SimServer.h"

namespace ludo::sim {

std::unique_ptr<LudoServerProcess> startSimServer(const std::string& binary) {
    // Several server threads, as in production. Every simulated device comes from 127.0.0.1, and
    // virtual time lets a device send far faster than a person could, so the per-address and
    // per-session bounds are raised: a refused event would end the match for a reason no real
    // player meets.
    auto server = std::make_unique<LudoServerProcess>(
        binary,
        std::vector<std::string>{"--threads", "4", "--max-connections-per-address", "10000", "--requests-per-second",
                                 "1000000", "--request-burst", "1000000"},
        std::filesystem::path(), "ludo-sim");
    if (!server->start()) return nullptr;
    return server;
}

}  // namespace ludo::sim
