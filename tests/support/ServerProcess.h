// The ludo-server of this build, started as a child for a network test (or a benchmark): the
// binary that CTest names through LUDO_BUILD_DIR, a temporary data directory unless given one.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/LudoServerProcess.h"

namespace ludo::nettest {

class ServerProcess : public LudoServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> extraArgs = {}, std::filesystem::path dataDir = {})
        : LudoServerProcess(binary(), unpinned(std::move(extraArgs)), std::move(dataDir), "ludo-net-test") {}

    // The suite runs many servers side by side: left to the scheduler, their threads go where
    // there is room, where pinned ones would each hold on to the core they started on.
    static std::vector<std::string> unpinned(std::vector<std::string> args) {
        args.insert(args.begin(), {"--pin-threads", "false"});
        return args;
    }

    static std::string binary() {
        const char* dir = std::getenv("LUDO_BUILD_DIR");
        return std::string(dir ? dir : ".") + "/app/ludo-server";
    }
};

}  // namespace ludo::nettest
