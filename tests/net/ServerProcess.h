// Starts ludo-server as a child process for a test: its own temporary data directory (unless
// given one), port 0 so the kernel picks a free port, and the port read back from the
// server's LISTENING line. Stops it with SIGTERM (reporting the exit status) or kill -9.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ludo::nettest {

class ServerProcess {
public:
    // Extra flags are appended to --listen and --data.
    explicit ServerProcess(std::vector<std::string> extraArgs = {}, std::filesystem::path dataDir = {});
    ~ServerProcess();

    // The descriptor limit (soft and hard) the server starts under; 0 leaves the test's own.
    void setFileLimit(unsigned long limit) { fileLimit_ = limit; }
    bool start();  // false (with the server's log printed) when it does not listen in time
    // False once the process has ended (for any reason); reaps it then.
    bool alive();
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // SIGTERM and wait (bounded); the exit status, or -1 when it had to be killed.
    int stop();
    void kill9();
    bool running() const { return pid_ > 0; }
    std::string log() const;

    static std::string binary();

private:
    std::vector<std::string> extraArgs_;
    std::filesystem::path dataDir_;
    bool ownDir_ = false;
    pid_t pid_ = -1;
    int port_ = 0;
    unsigned long fileLimit_ = 0;
};

}  // namespace ludo::nettest
