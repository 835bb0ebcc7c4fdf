// Child processes.
#include "base/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace ludo {

// Copies the two ids out because getpwnam returns a pointer to static storage that a later lookup
// may overwrite. An unknown user gives nullopt.
std::optional<ChildProcess::Ids> ChildProcess::userIds(const std::string& user) {
    passwd* pw = ::getpwnam(user.c_str());
    if (pw == nullptr) return std::nullopt;
    return Ids{pw->pw_uid, pw->pw_gid};
}

// Can block for up to ten seconds while the child reacts to SIGTERM; after that stop() kills it.
ChildProcess::~ChildProcess() {
    stop(SIGTERM, std::chrono::seconds(10));
    closeOutput();
}

// True means only that the fork succeeded. Failures before that set error_, while later ones show
// up as the child's exit status: 126 if it could not change user, 127 if execv failed.
bool ChildProcess::start(const std::vector<std::string>& args, const Options& options) {
    std::optional<Ids> ids;
    // Only root can switch to another user, so for any other caller runAs is ignored.
    if (!options.runAs.empty() && ::geteuid() == 0) {
        ids = userIds(options.runAs);
        if (!ids) {
            error_ = "no user " + options.runAs + " to run " + args.at(0) + " as";
            return false;
        }
    }
    if (::access(args.at(0).c_str(), X_OK) != 0) {
        error_ = args[0] + " is not installed or not built";
        return false;
    }
    int out[2] = {-1, -1};
    if (options.readOutput && ::pipe(out) != 0) {
        error_ = "pipe failed";
        return false;
    }
    // Everything the child needs is prepared before the fork: after it, only system calls.
    std::vector<std::string> copy = args;
    // execv needs a null-terminated array of mutable pointers; these point into copy, which must
    // stay alive and unchanged until the exec.
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        error_ = "fork failed";
        if (options.readOutput) {
            ::close(out[0]);
            ::close(out[1]);
        }
        return false;
    }
    if (pid_ == 0) {
        // Its own process group, so a terminal's ^C reaches the parent, which then stops it.
        ::setpgid(0, 0);
        if (options.fileLimit > 0) {
            rlimit limit{options.fileLimit, options.fileLimit};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        int log = ::open(options.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, STDIN_FILENO);
        if (log >= 0) {
            if (ids) (void)::fchown(log, ids->uid, ids->gid);
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        // Comes after the log redirection, so stdout moves to the pipe while stderr stays in the
        // log.
        if (options.readOutput) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
        }
        if (ids) {
            // Groups and gid must change before the uid, because after setuid the process no
            // longer has the privilege to change them.
            if (::setgroups(0, nullptr) != 0 || ::setgid(ids->gid) != 0 || ::setuid(ids->uid) != 0) ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // While the parent held the write end open, readLine() would never see end of file.
    if (options.readOutput) {
        ::close(out[1]);
        output_ = out[0];
    }
    return true;
}

// Returns the exit code, or -1 if the start failed, a signal ended the child or the bound passed,
// in which case the child is killed.
int ChildProcess::run(const std::vector<std::string>& args, const Options& options, std::chrono::milliseconds bound) {
    ChildProcess p;
    if (!p.start(args, options)) return -1;
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(p.pid_, &status, WNOHANG) == p.pid_) {
            p.pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    p.kill9();
    return -1;
}

// Returns the whole line holding the marker, without its newline: with "a\nport 80\n" and marker
// "port", at is 2, eol 9 and begin 2, giving "port 80". The pipe is closed on every outcome, so
// this works once per start.
std::optional<std::string> ChildProcess::readLine(const std::string& marker, std::chrono::milliseconds bound) {
    std::string buffer;
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (output_ >= 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{output_, POLLIN, 0};
        // The short poll timeout lets the loop recheck the deadline and the child even when
        // nothing is written.
        if (::poll(&p, 1, 100) > 0) {
            char chunk[256];
            ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            auto at = buffer.find(marker);
            auto eol = buffer.find('\n', at == std::string::npos ? 0 : at);
            if (at != std::string::npos && eol != std::string::npos) {
                auto begin = buffer.rfind('\n', at);
                begin = begin == std::string::npos ? 0 : begin + 1;
                closeOutput();
                return buffer.substr(begin, eol - begin);
            }
        }
        if (!running()) break;
    }
    closeOutput();
    return std::nullopt;
}

void ChildProcess::closeOutput() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
}

// Also reaps an exited child and drops its status, so a later stop() returns -1.
bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int ChildProcess::stop(int signal, std::chrono::milliseconds bound) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill9();
    return -1;
}

void ChildProcess::kill9() {
    // A pid of 0 or -1 would make kill signal a whole group or every permitted process.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace ludo
