// A child process: arguments, an optional user to run as (when we are root), standard output
// and error appended to a log file (or standard output read back line by line), and a bounded
// stop (a signal, then SIGKILL). The destructor stops it, so nothing started here outlives its
// owner. Tests start database engines and the server with it; the simulator its own server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ludo {

class ChildProcess {
public:
    struct Options {
        std::string logPath{};       // where its output is appended (created 0600 when new)
        std::string runAs{};         // user to switch to first; ignored when we are not root
        bool readOutput = false;     // standard output comes back through readLine, not the log
        unsigned long fileLimit = 0; // descriptor limit (soft and hard) it starts under; 0: ours
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts args[0] with the arguments. False with a reason in error() when it cannot start.
    bool start(const std::vector<std::string>& args, const Options& options);
    // Runs to completion (bounded); the exit status, or -1 on a time-out or a start failure.
    static int run(const std::vector<std::string>& args, const Options& options, std::chrono::milliseconds bound);

    // With readOutput: the first line of standard output that contains the marker, waiting at
    // most the bound. Empty once the bound passes or the process ends or closes its output;
    // the reading ends there either way (nothing else is expected on it).
    std::optional<std::string> readLine(const std::string& marker, std::chrono::milliseconds bound);

    // False once the process has ended (for any reason); reaps it then.
    bool running();
    // Sends the signal and waits up to the bound, SIGKILL after that. The exit status when it
    // exited by itself, -1 when it was killed or was not running. Safe to call twice.
    int stop(int signal, std::chrono::milliseconds bound);
    void kill9();
    pid_t pid() const { return pid_; }
    const std::string& error() const { return error_; }

    // The user's uid and gid; empty when there is no such user.
    struct Ids {
        uid_t uid;
        gid_t gid;
    };
    static std::optional<Ids> userIds(const std::string& user);

private:
    void closeOutput();

    pid_t pid_ = -1;
    int output_ = -1;  // read end of the standard output pipe (readOutput)
    std::string error_;
};

// The whole text of a file, empty when unreadable (for printing a child's log on failure).
std::string readFile(const std::string& path);

}  // namespace ludo
