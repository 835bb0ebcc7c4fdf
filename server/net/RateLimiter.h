// A token bucket: a sustained rate with a short burst above it. One per session; not shared
// between threads (each session touches its own on its own strand).
#pragma once

#include <algorithm>
#include <chrono>

namespace ludo::server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst), tokens_(burst) {}

    // True when one more request fits; spends a token if so.
    bool allow(Clock::time_point now = Clock::now()) {
        if (started_) {
            double elapsed = std::chrono::duration<double>(now - last_).count();
            tokens_ = std::min(burst_, tokens_ + std::max(0.0, elapsed) * rate_);
        }
        started_ = true;
        last_ = now;
        if (tokens_ < 1.0) return false;
        tokens_ -= 1.0;
        return true;
    }

private:
    double rate_;
    double burst_;
    double tokens_;
    bool started_ = false;
    Clock::time_point last_{};
};

}  // namespace ludo::server
