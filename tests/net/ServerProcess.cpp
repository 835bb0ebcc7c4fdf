// Child-process handling for the end-to-end tests.
#include "ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace ludo::nettest {

namespace fs = std::filesystem;

std::string ServerProcess::binary() {
    // Without the variable the path is relative to the working directory: "./app/ludo-server".
    const char* dir = std::getenv("LUDO_BUILD_DIR");
    return std::string(dir ? dir : ".") + "/app/ludo-server";
}

// With no directory given, the object makes a fresh one and removes it at the end. A directory
// passed in is left alone, so its data outlives this object.
ServerProcess::ServerProcess(std::vector<std::string> extraArgs, fs::path dataDir)
    : extraArgs_(std::move(extraArgs)), dataDir_(std::move(dataDir)) {
    if (dataDir_.empty()) {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/ludo-net-test.XXXXXX";
        char* made = ::mkdtemp(pattern);
        dataDir_ = made ? made : "/tmp/ludo-net-test";
        ownDir_ = true;
    }
}

ServerProcess::~ServerProcess() {
    // The server is stopped first, as it may still be writing into the directory about to be
    // removed.
    if (pid_ > 0) stop();
    if (ownDir_) {
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}

// Reads the file anew on each call, so it can be used while the server runs; a missing file gives
// an empty string.
std::string ServerProcess::log() const {
    std::ifstream in(dataDir_ / "server.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ServerProcess::start() {
    int out[2];
    if (::pipe(out) != 0) return false;
    // The suite runs many servers side by side: left to the scheduler, their threads go where
    // there is room, where pinned ones would each hold on to the core they started on.
    std::vector<std::string> args{binary(), "--listen", "127.0.0.1:0", "--data", (dataDir_ / "data").string(),
                                  "--pin-threads", "false"};
    args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
    const std::string logPath = (dataDir_ / "server.log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Set between fork and exec, so the limit binds the server and not the test process.
        if (fileLimit_ > 0) {
            rlimit limit{fileLimit_, fileLimit_};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        ::dup2(out[1], STDOUT_FILENO);
        // Appending keeps the output of earlier starts on the same directory.
        int err = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        // execv needs a null-terminated array of mutable pointers; they point into args, which
        // stays alive until the call.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // Read the LISTENING line, bounded in time.
    std::string buffer;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // The short poll lets the loop check about ten times a second whether the child has
        // exited.
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char chunk[256];
            ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            auto at = buffer.find("LISTENING ");
            auto eol = buffer.find('\n', at == std::string::npos ? 0 : at);
            if (at != std::string::npos && eol != std::string::npos) {
                auto line = buffer.substr(at, eol - at);
                auto colon = line.rfind(':', line.find(" pid="));
                port_ = std::atoi(line.c_str() + colon + 1);
                break;
            }
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped, so its number may be reused and must not be signalled again.
            pid_ = -1;
            break;
        }
    }
    ::close(out[0]);  // the server writes only the one line to standard output
    if (port_ <= 0) {
        std::cerr << "ludo-server did not start (" << binary() << "):\n" << log() << "\n";
        if (pid_ > 0) kill9();
        return false;
    }
    return true;
}

// Noticing the exit also consumes the exit status, so a later stop() returns -1.
bool ServerProcess::alive() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

// Returns the server's exit code, or -1 when it was not running, died from a signal or had to be
// killed after 20 seconds.
int ServerProcess::stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill9();
    return -1;
}

void ServerProcess::kill9() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, so this wait can block without a deadline.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace ludo::nettest
