// Token buckets: a sustained rate with a short burst above it. RateLimiter is one bucket, used
// by one owner on one thread (a session on its strand). RateBuckets keeps one bucket per key
// (an address, an account) behind a lock, for limits that many connections share; it forgets
// buckets that have filled up again once it holds many, so a flood of fresh keys cannot grow it
// without bound.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

namespace ludo::core {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst), tokens_(burst) {}

    // True when one more request fits; spends a token if so.
    bool allow(Clock::time_point now = Clock::now()) {
        refill(now);
        if (tokens_ < 1.0) return false;
        tokens_ -= 1.0;
        return true;
    }
    // True when a token is there, without spending it.
    bool available(Clock::time_point now = Clock::now()) {
        refill(now);
        return tokens_ >= 1.0;
    }
    // Spends a token even when none is left (the bucket goes into debt and refills from there).
    void spend(Clock::time_point now = Clock::now()) {
        refill(now);
        tokens_ = std::max(tokens_ - 1.0, -burst_);
    }
    // Whole seconds until the next token, at least 1.
    int secondsUntilAllowed(Clock::time_point now = Clock::now()) {
        refill(now);
        if (tokens_ >= 1.0) return 0;
        return std::max(1, static_cast<int>(std::ceil((1.0 - tokens_) / rate_)));
    }
    bool full(Clock::time_point now) {
        refill(now);
        return tokens_ >= burst_;
    }

private:
    void refill(Clock::time_point now) {
        if (started_) {
            double elapsed = std::chrono::duration<double>(now - last_).count();
            tokens_ = std::min(burst_, tokens_ + std::max(0.0, elapsed) * rate_);
        }
        started_ = true;
        last_ = now;
    }

    double rate_;
    double burst_;
    double tokens_;
    bool started_ = false;
    Clock::time_point last_{};
};

// A rate given as "count per period": a bucket that holds count tokens and refills them over
// the period.
struct RateAllowance {
    double count = 1;
    double periodSeconds = 60;
};

class RateBuckets {
public:
    using Clock = RateLimiter::Clock;

    explicit RateBuckets(RateAllowance allowance, std::size_t maxKeys = 100000) : allowance_(allowance), maxKeys_(maxKeys) {}

    // An empty key is never limited (a caller without an address, such as a test transport).
    bool allow(const std::string& key, Clock::time_point now = Clock::now()) {
        if (key.empty()) return true;
        std::lock_guard lock(mutex_);
        return bucket(key, now).allow(now);
    }
    bool available(const std::string& key, Clock::time_point now = Clock::now()) {
        if (key.empty()) return true;
        std::lock_guard lock(mutex_);
        auto it = buckets_.find(key);
        return it == buckets_.end() || it->second.available(now);
    }
    void spend(const std::string& key, Clock::time_point now = Clock::now()) {
        if (key.empty()) return;
        std::lock_guard lock(mutex_);
        bucket(key, now).spend(now);
    }
    int secondsUntilAllowed(const std::string& key, Clock::time_point now = Clock::now()) {
        if (key.empty()) return 0;
        std::lock_guard lock(mutex_);
        auto it = buckets_.find(key);
        return it == buckets_.end() ? 0 : it->second.secondsUntilAllowed(now);
    }

private:
    RateLimiter& bucket(const std::string& key, Clock::time_point now) {
        auto it = buckets_.find(key);
        if (it != buckets_.end()) return it->second;
        if (buckets_.size() >= maxKeys_) {
            // A full bucket holds nothing worth keeping: it behaves like a new one.
            for (auto b = buckets_.begin(); b != buckets_.end();) {
                b = b->second.full(now) ? buckets_.erase(b) : std::next(b);
            }
            // Still full of keys that are all in use: keep limiting the newest ones rather than
            // growing; the oldest entries go.
            while (buckets_.size() >= maxKeys_) buckets_.erase(buckets_.begin());
        }
        double rate = allowance_.count / std::max(allowance_.periodSeconds, 1e-3);
        return buckets_.emplace(key, RateLimiter(rate, allowance_.count)).first->second;
    }

    RateAllowance allowance_;
    std::size_t maxKeys_;
    std::mutex mutex_;
    std::map<std::string, RateLimiter> buckets_;
};

}  // namespace ludo::core
