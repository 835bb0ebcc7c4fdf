// The ludo-server that `ludo-sim --net` plays against when it is given none: the binary beside
// ludo-sim, on a free loopback port with a fresh temporary data directory, stopped and removed
// when the returned process goes.
#pragma once

#include <memory>
#include <string>

#include "base/LudoServerProcess.h"

namespace ludo::sim {

// Empty, with the server's log on standard error, when it does not listen in time.
std::unique_ptr<LudoServerProcess> startSimServer(const std::string& binary);

}  // namespace ludo::sim
