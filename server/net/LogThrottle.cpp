// Rate-limited log lines.
#include "server/net/LogThrottle.h"

namespace ludo::server {

std::optional<std::string> LogThrottle::pass(const std::string& line, Clock::time_point now) {
    long left = 0;
    {
        std::lock_guard lock(mutex_);
        // started_ lets the first line out whatever the clock reads. With the default second,
        // lines at 0, 0.3, 0.6 and 1.2 s give two written, the last saying 2 were left out.
        if (started_ && now - last_ < interval_) {
            ++suppressed_;
            return std::nullopt;
        }
        started_ = true;
        last_ = now;
        left = suppressed_;
        suppressed_ = 0;
    }
    if (left == 0) return line;
    return line + " (" + std::to_string(left) + " more like it not logged)";
}

}  // namespace ludo::server
