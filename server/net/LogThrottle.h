// A log line that a flood could repeat thousands of times a second (failed accepts, refused
// connections): the first goes out at once, the rest of the same kind within the interval are
// counted and the next line that goes out says how many were left out. Thread-safe.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace ludo::server {

class LogThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit LogThrottle(Clock::duration interval = std::chrono::seconds(1)) : interval_(interval) {}

    // The line to write now (with the count of the ones left out before it), or nothing when
    // this one is left out.
    std::optional<std::string> pass(const std::string& line, Clock::time_point now = Clock::now());

private:
    Clock::duration interval_;
    std::mutex mutex_;
    Clock::time_point last_{};
    bool started_ = false;
    long suppressed_ = 0;
};

}  // namespace ludo::server
