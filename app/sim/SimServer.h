// The ludo-server that `ludo-sim --net` plays against when it is given none: the binary beside
// ludo-sim, on a free loopback port with a fresh temporary data directory, stopped and removed
// when the returned process goes. Several of them on one shared store and bus make the nodes of
// one deployment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/LudoServerProcess.h"

namespace ludo::sim {

// Empty, with the server's log on standard error, when it does not listen in time.
// extraArgs: appended to the server's own command line (e.g. --store, --bus, --node-id).
std::unique_ptr<LudoServerProcess> startSimServer(const std::string& binary,
                                                  const std::vector<std::string>& extraArgs = {});

}  // namespace ludo::sim
