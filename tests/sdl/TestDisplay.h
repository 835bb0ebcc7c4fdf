// A display for window tests: the one in DISPLAY when set; else a private Xvfb on a free display
// number (stopped again when the object goes); else SDL's offscreen driver. Tests skip when SDL
// still cannot open video.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

// Gives a test process somewhere to open windows by editing its environment, so an object has to
// exist before SDL starts video. The constructor stops at the first choice that works, and
// startXvfb() tries display numbers in turn until a server it launched shows its socket. pid_
// links the two ends of the lifetime: above 0 it means this object started a server, which the
// destructor then has to stop.
extern char** environ;

namespace ludo::sdl::testing {

class TestDisplay {
public:
    TestDisplay() {
        // An empty DISPLAY counts as unset. On this path pid_ stays 0, so the destructor leaves
        // the caller's display alone.
        if (const char* d = std::getenv("DISPLAY"); d && *d) return;
        if (startXvfb()) return;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    ~TestDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        // Reaps the child so that no zombie stays behind. DISPLAY goes too, or the next
        // TestDisplay would settle for the dead server.
        waitpid(pid_, &status, 0);
        unsetenv("DISPLAY");
    }
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

private:
    bool startXvfb() {
        namespace fs = std::filesystem;
        std::error_code ec;
        const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
        std::string program;
        for (const char* c : candidates)
            if (fs::exists(c, ec)) program = c;
        if (program.empty()) return false;
        // Spread the starting number by process so parallel test processes rarely meet.
        for (int i = 0; i < 40; ++i) {
            // Stays within 100 to 499 and wraps: process 57 gives 399 + 100 = 499 first, then 100,
            // 101 and so on.
            const int n = 100 + (static_cast<int>(getpid()) * 7 + i) % 400;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (fs::exists(socket, ec) || fs::exists(lock, ec)) continue;
            std::string display = ":" + std::to_string(n);
            std::string screen = "0", geometry = "800x1000x24", s = "-screen", tcp = "-nolisten", none = "tcp";
            char* argv[] = {program.data(), display.data(), s.data(), screen.data(), geometry.data(), tcp.data(), none.data(), nullptr};
            posix_spawn_file_actions_t quiet;
            posix_spawn_file_actions_init(&quiet);
            posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            const int rc = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, environ);
            posix_spawn_file_actions_destroy(&quiet);
            if (rc != 0) return false;
            bool reaped = false;
            // Polls for about three seconds at most (60 times 50 ms), and ends early when the
            // server exits.
            for (int wait = 0; wait < 60 && !reaped; ++wait) {
                if (fs::exists(socket, ec)) {
                    pid_ = pid;
                    setenv("DISPLAY", display.c_str(), 1);
                    return true;
                }
                int status = 0;
                reaped = waitpid(pid, &status, WNOHANG) == pid;  // it gave up (number taken)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // A reaped pid may already belong to another process, so it must not be signalled.
            if (!reaped) {
                kill(pid, SIGTERM);
                int status = 0;
                waitpid(pid, &status, 0);
            }
        }
        return false;
    }

    pid_t pid_ = 0;
};

}  // namespace ludo::sdl::testing
