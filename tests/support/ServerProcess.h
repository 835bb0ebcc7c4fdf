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
        : LudoServerProcess(binary(), std::move(extraArgs), std::move(dataDir), "ludo-net-test") {}

    static std::string binary() {
        const char* dir = std::getenv("LUDO_BUILD_DIR");
        return std::string(dir ? dir : ".") + "/app/ludo-server";
    }
};

}  // namespace ludo::nettest
