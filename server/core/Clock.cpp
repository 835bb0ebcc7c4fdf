// Wall-clock time for deployments.
#include "server/core/Clock.h"

#include <chrono>

namespace ludo::core {

std::int64_t SystemClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace ludo::core
