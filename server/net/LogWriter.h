// The server log: every thread hands its lines to one writer thread, which stamps each with the
// time it was logged (UTC, milliseconds) and writes it whole, so lines of different threads
// never interleave and a blocked log file never stalls a network thread. Past a bound of lines
// waiting, new lines are counted and dropped, and the count is written once the writer catches
// up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace ludo::server {

class LogWriter {
public:
    explicit LogWriter(int fd, std::size_t maxWaiting = 10000);
    ~LogWriter();  // writes what is waiting, then stops
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Safe from any thread.
    void write(std::string_view line);

    // "2026-12-24T12:34:56.789Z" for a point in time.
    static std::string timestamp(std::chrono::system_clock::time_point when);

private:
    void loop();

    int fd_;
    std::size_t maxWaiting_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> waiting_;
    std::size_t dropped_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace ludo::server
