// Several devices on one virtual clock.
#include "platform/headless/VirtualClock.h"

#include <algorithm>

#include "base/Assert.h"

namespace ludo::headless {
namespace {
// Steps are floats (0.1f is a little over 0.1); a frame due "at" the target must still run.
constexpr double kEpsilon = 1e-6;
}

void VirtualClock::add(Device& device, double step) {
    LUDO_ASSERT(step > 0, "a device on the virtual clock needs a positive frame step");
    members_.emplace_back(&device, step, now_);
    ++changes_;
}

void VirtualClock::remove(Device& device) {
    std::erase_if(members_, [&](const Member& m) { return m.device == &device; });
    ++changes_;
}

bool VirtualClock::stepOnce(double limit) {
    const std::size_t n = members_.size();
    if (n == 0) return false;
    // The earliest next frame, kept in a register: the clock steps once per frame of any device.
    double next = members_[0].nextAt;
    for (std::size_t i = 1; i < n; ++i)
        if (members_[i].nextAt < next) next = members_[i].nextAt;
    if (next > limit + kEpsilon) return false;
    if (pacer_) pacer_(next);
    now_ = next;
    // A frame may add or remove devices; index afresh and skip ones added now. The due list
    // lives on the stack for the few devices of a match (a frame that steps the clock again
    // gets its own).
    constexpr std::size_t kFew = 8;
    Device* few[kFew];
    std::vector<Device*> many;
    Device** due = few;
    if (n > kFew) [[unlikely]] {
        many.resize(n);
        due = many.data();
    }
    std::size_t dueCount = 0;
    const double dueBy = next + kEpsilon;
    for (std::size_t i = 0; i < n; ++i)
        if (members_[i].nextAt <= dueBy) due[dueCount++] = members_[i].device;
    const std::uint64_t changes = changes_;
    std::size_t at = 0;
    for (std::size_t k = 0; k < dueCount; ++k) {
        Device* d = due[k];
        // While no frame added or removed a device, the members keep their places.
        Member* m = nullptr;
        if (changes == changes_) {
            while (members_[at].device != d) ++at;
            m = &members_[at];
        } else {
            auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& x) { return x.device == d; });
            if (it == members_.end()) continue;
            m = &*it;
        }
        m->ran();
        d->frame(static_cast<float>(m->step));
    }
    return true;
}

void VirtualClock::advance(double seconds) {
    const double target = now_ + seconds;
    while (stepOnce(target)) {
    }
    now_ = std::max(now_, target);
}

bool VirtualClock::runUntil(const std::function<bool()>& done, double limitSeconds) {
    const double end = now_ + limitSeconds;
    if (done()) return true;
    while (stepOnce(end))
        if (done()) return true;
    now_ = std::max(now_, end);
    return false;
}

}  // namespace ludo::headless
