// Time for the services, injectable so tests can expire tickets and tokens without sleeping.
#pragma once

#include <atomic>
#include <cstdint>

namespace ludo::core {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch.
    virtual std::int64_t nowMs() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t nowMs() const override;
};

// A clock that moves only when told to; safe to read from several threads.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 1'700'000'000'000) : now_(startMs) {}
    std::int64_t nowMs() const override { return now_.load(); }
    void advanceMs(std::int64_t ms) { now_ += ms; }
    void setMs(std::int64_t ms) { now_ = ms; }

private:
    std::atomic<std::int64_t> now_;
};

}  // namespace ludo::core
