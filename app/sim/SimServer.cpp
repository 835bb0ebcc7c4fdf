// The simulator's own ludo-server child process.
#include "app/sim/SimServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

namespace ludo::sim {

namespace fs = std::filesystem;

SimServer::SimServer(std::string binary, std::vector<std::string> extraArgs)
    : binary_(std::move(binary)), extraArgs_(std::move(extraArgs)) {}

SimServer::~SimServer() {
    stop();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

bool SimServer::start() {
    std::string pattern = (fs::temp_directory_path() / "ludo-sim.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    dir_ = pattern;
    int out[2];
    if (::pipe(out) != 0) return false;
    // Several server threads, as in production. Every simulated device comes from 127.0.0.1, and
    // virtual time lets a device send far faster than a person could, so the per-address and
    // per-session bounds are raised: a refused event would end the match for a reason no real
    // player meets.
    std::vector<std::string> args{binary_, "--listen", "127.0.0.1:0", "--data", (dir_ / "data").string(),
                                  "--threads", "4", "--max-connections-per-address", "10000",
                                  "--requests-per-second", "1000000", "--request-burst", "1000000"};
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    const std::string logPath = (dir_ / "server.log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        int err = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string buffer;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (port_ <= 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char chunk[256];
        ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        auto at = buffer.find("LISTENING ");
        auto eol = buffer.find('\n', at == std::string::npos ? 0 : at);
        if (at == std::string::npos || eol == std::string::npos) continue;
        auto line = buffer.substr(at, eol - at);
        port_ = std::atoi(line.c_str() + line.rfind(':', line.find(" pid=")) + 1);
    }
    ::close(out[0]);
    if (port_ <= 0) {
        std::ifstream log(logPath);
        std::cerr << "ludo-server did not start (" << binary_ << "):\n" << log.rdbuf() << "\n";
        stop();
        return false;
    }
    return true;
}

void SimServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 2000 && ::waitpid(pid_, &status, WNOHANG) != pid_; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

}  // namespace ludo::sim
