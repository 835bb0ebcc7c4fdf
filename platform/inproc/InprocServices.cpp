// The in-process server core.
#include "platform/inproc/InprocServices.h"

#include <cmath>

#include "server/core/OpenStore.h"

namespace ludo::inproc {
namespace {

// The services' clock read from a test's virtual seconds.
class FunctionClock final : public core::Clock {
public:
    FunctionClock(std::function<double()> seconds, std::int64_t startMs)
        : seconds_(std::move(seconds)), startMs_(startMs) {}
    std::int64_t nowMs() const override {
        // Rounds to the nearest millisecond instead of cutting off: 2.5 s gives startMs + 2500,
        // and 0.0016 s gives startMs + 2, not + 1.
        return startMs_ + static_cast<std::int64_t>(std::llround(seconds_() * 1000.0));
    }

private:
    std::function<double()> seconds_;
    std::int64_t startMs_;
};

}  // namespace

// The outbox is created first and shared with the core, so mail() shows the messages the core's
// services put there.
Services::Services(ServicesOptions options) : mail_(std::make_shared<core::MemoryMailOutbox>()) {
    std::shared_ptr<const core::Clock> clock;
    if (options.timeSource) {
        // startMs matters only on this path; the system clock ignores it.
        clock = std::make_shared<FunctionClock>(std::move(options.timeSource), options.startMs);
    } else {
        clock = std::make_shared<core::SystemClock>();
    }
    core_ = std::make_shared<core::Services>(
        core::openStore(options.databasePath), std::move(clock), mail_,
        options.settings ? *options.settings : core::ServiceSettings::forTests());
}

}  // namespace ludo::inproc
