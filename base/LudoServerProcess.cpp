// Starting ludo-server as a child and learning its port.
#include "base/LudoServerProcess.h"

#include <signal.h>
#include <stdlib.h>

#include <cstdlib>
#include <iostream>

namespace ludo {

namespace fs = std::filesystem;

LudoServerProcess::LudoServerProcess(std::string binary, std::vector<std::string> extraArgs, fs::path dataDir,
                                     const std::string& tempPrefix)
    : binary_(std::move(binary)), extraArgs_(std::move(extraArgs)), dataDir_(std::move(dataDir)) {
    if (dataDir_.empty()) {
        // mkdtemp overwrites the six X's in place, so the pattern is a mutable string and holds
        // the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / (tempPrefix + ".XXXXXX")).string();
        dataDir_ = ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::temp_directory_path() / tempPrefix;
        ownDir_ = true;
    }
}

LudoServerProcess::~LudoServerProcess() {
    // Members are destroyed only after this body, so without an explicit stop the server would
    // still be running while its directory is deleted.
    stop();
    if (ownDir_) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}

std::string LudoServerProcess::log() const { return readFile((dataDir_ / "server.log").string()); }

bool LudoServerProcess::start() {
    std::vector<std::string> args{binary_, "--listen", "127.0.0.1:0", "--data", (dataDir_ / "data").string()};
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    ChildProcess::Options options;
    options.logPath = (dataDir_ / "server.log").string();
    options.readOutput = true;
    options.fileLimit = fileLimit_;
    // Forgets the port of an earlier run, so a failed restart cannot pass the check below with it.
    port_ = 0;
    if (process_.start(args, options)) {
        // "LISTENING 127.0.0.1:PORT pid=N"; the server writes nothing else to standard output.
        if (auto line = process_.readLine("LISTENING ", std::chrono::seconds(30))) {
            auto colon = line->rfind(':', line->find(" pid="));
            if (colon != std::string::npos) port_ = std::atoi(line->c_str() + colon + 1);
        }
    }
    if (port_ <= 0) {
        std::cerr << "ludo-server did not start (" << binary_ << "): " << process_.error() << "\n" << log() << "\n";
        process_.kill9();
        return false;
    }
    return true;
}

// The data directory stays until the destructor, so start() can be called again on the same data.
int LudoServerProcess::stop() { return process_.stop(SIGTERM, std::chrono::seconds(20)); }

}  // namespace ludo
