// The simulator's own ludo-server child process.
#include "app/sim/SimServer.h"

namespace ludo::sim {

std::unique_ptr<LudoServerProcess> startSimServer(const std::string& binary,
                                                  const std::vector<std::string>& extraArgs) {
    // Several server threads, as in production. Every simulated device comes from 127.0.0.1, and
    // virtual time lets a device send far faster than a person could (and every match logs in
    // new accounts), so the per-address and per-session bounds are raised: a refused event
    // would end the match for a reason no real player meets.
    std::vector<std::string> args{"--threads", "4", "--max-connections-per-address", "10000",
                                  "--requests-per-second", "1000000", "--request-burst", "1000000",
                                  "--logins-per-minute", "1000000", "--new-accounts-per-minute", "1000000"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    auto server = std::make_unique<LudoServerProcess>(binary, args, std::filesystem::path(), "ludo-sim");
    if (!server->start()) return nullptr;
    return server;
}

}  // namespace ludo::sim
