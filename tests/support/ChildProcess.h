// A child process started for a test: arguments, optional user to run as (when we are root),
// standard output and error appended to a log file, and a bounded stop (a signal, then
// SIGKILL). The destructor stops it, so a failing test leaves nothing running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ludo::testsupport {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts args[0] with the arguments; runAs names a user to switch to first (ignored when
    // we are not root). False with a reason in error() when it cannot be started.
    bool start(const std::vector<std::string>& args, const std::string& logPath, const std::string& runAs = {});
    // Runs to completion (bounded); the exit status, or -1 on a time-out or a start failure.
    static int run(const std::vector<std::string>& args, const std::string& logPath, const std::string& runAs,
                   std::chrono::seconds bound);

    bool running();
    // Sends the signal and waits up to the bound; SIGKILL after that. Safe to call twice.
    void stop(int signal, std::chrono::milliseconds bound);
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
    pid_t pid_ = -1;
    std::string error_;
};

// The whole text of a file, empty when unreadable (for printing an engine's log on failure).
std::string readFile(const std::string& path);

}  // namespace ludo::testsupport
