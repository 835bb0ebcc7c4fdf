// Child processes of the tests.
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace ludo::testsupport {

// Runs one external program at a time as a forked child. start() does whatever can report a reason
// before the fork; after it, the child can only speak through its exit status. pid_ is the shared
// state: above zero while a child is still to be reaped, -1 otherwise. The methods that see the
// child end set it back to -1, so a later call or the destructor cannot signal a pid the system
// has since given to another process.
std::optional<ChildProcess::Ids> ChildProcess::userIds(const std::string& user) {
    passwd* pw = ::getpwnam(user.c_str());
    if (pw == nullptr) return std::nullopt;
    return Ids{pw->pw_uid, pw->pw_gid};
}

ChildProcess::~ChildProcess() { stop(SIGTERM, std::chrono::seconds(10)); }

bool ChildProcess::start(const std::vector<std::string>& args, const std::string& logPath,
                         const std::string& runAs) {
    std::optional<Ids> ids;
    if (!runAs.empty() && ::geteuid() == 0) {
        ids = userIds(runAs);
        if (!ids) {
            error_ = "no user " + runAs + " to run " + args.at(0) + " as";
            return false;
        }
    }
    // Checked before the fork, because a failed execv in the child would show only as exit status
    // 127, without a reason in error_.
    if (::access(args.at(0).c_str(), X_OK) != 0) {
        error_ = args[0] + " is not installed (scripts/install-deps installs it)";
        return false;
    }
    // execv takes pointers to mutable characters, so argv points into this copy, which must stay
    // alive and unchanged until the exec. A null pointer ends the list.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        error_ = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        // Its own process group, so a terminal's ^C reaches the test, which then stops it.
        ::setpgid(0, 0);
        // Opened before the switch of user, while the child may still write where the test can.
        // O_APPEND lets several runs share one log.
        int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, STDIN_FILENO);
        if (log >= 0) {
            if (ids) (void)::fchown(log, ids->uid, ids->gid);
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        if (ids) {
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(ids->gid) != 0 || ::setuid(ids->uid) != 0) ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return true;
}

int ChildProcess::run(const std::vector<std::string>& args, const std::string& logPath, const std::string& runAs,
                      std::chrono::seconds bound) {
    ChildProcess p;
    if (!p.start(args, logPath, runAs)) return -1;
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // waitpid gives 0 while the child runs and its pid once it has ended, which also reaps it.
        if (::waitpid(p.pid_, &status, WNOHANG) == p.pid_) {
            p.pid_ = -1;
            // An exit with 3 gives 3; a child ended by a signal gives -1, just like a time-out.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    p.kill9();
    return -1;
}

bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

// A bound of zero skips the wait, so SIGKILL follows the signal at once.
void ChildProcess::stop(int signal, std::chrono::milliseconds bound) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill9();
}

void ChildProcess::kill9() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace ludo::testsupport
