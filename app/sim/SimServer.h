// The ludo-server that `ludo-sim --net` plays against when it is given none: the binary beside
// ludo-sim, started on a free loopback port (the kernel picks it; the server reports it on its
// LISTENING line) with a fresh temporary data directory, stopped and removed at the end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ludo::sim {

class SimServer {
public:
    // extraArgs go to the server's command line after the sim's own.
    explicit SimServer(std::string binary, std::vector<std::string> extraArgs = {});
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // False, with the server's log on standard error, when it does not listen in time.
    bool start();
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    void stop();

    std::string binary_;
    std::vector<std::string> extraArgs_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace ludo::sim
