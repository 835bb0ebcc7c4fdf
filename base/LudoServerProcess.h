// A ludo-server started as a child process: on a loopback port the kernel picks (the server
// names it on its LISTENING line), with a data directory of its own (a fresh temporary one,
// removed again, unless given one), its log in server.log there. Stopped with SIGTERM
// (reporting the exit status) or kill -9. The network tests, their benchmarks and the
// simulator's --net mode all start their server through this.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/ChildProcess.h"

namespace ludo {

class LudoServerProcess {
public:
    // Extra flags are appended to --listen and --data. An empty dataDir makes a temporary one
    // whose name starts with tempPrefix.
    LudoServerProcess(std::string binary, std::vector<std::string> extraArgs, std::filesystem::path dataDir = {},
                      const std::string& tempPrefix = "ludo-server");
    ~LudoServerProcess();
    LudoServerProcess(const LudoServerProcess&) = delete;
    LudoServerProcess& operator=(const LudoServerProcess&) = delete;

    // The descriptor limit (soft and hard) the server starts under; 0 leaves ours.
    void setFileLimit(unsigned long limit) { fileLimit_ = limit; }
    bool start();  // false (with the server's log on standard error) when it does not listen in time
    // False once the process has ended (for any reason); reaps it then.
    bool alive() { return process_.running(); }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // SIGTERM and wait (bounded); the exit status, or -1 when it had to be killed.
    int stop();
    void kill9() { process_.kill9(); }
    bool running() const { return process_.pid() > 0; }
    std::string log() const;

private:
    std::string binary_;
    std::vector<std::string> extraArgs_;
    std::filesystem::path dataDir_;
    bool ownDir_ = false;
    ChildProcess process_;
    int port_ = 0;
    unsigned long fileLimit_ = 0;
};

}  // namespace ludo
