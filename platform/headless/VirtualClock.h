// One virtual clock for several devices of one process. Each device runs frames of its own step
// (they may differ); the clock moves from one frame time to the next and runs the devices due at
// that time in the order they were added, each with itself as the current device. With equal
// steps this is plain lockstep.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/Device.h"

namespace ludo::headless {

class VirtualClock {
public:
    // Adds a device that runs frames of `step` seconds from now on.
    void add(Device& device, double step);
    void remove(Device& device);
    double now() const { return now_; }

    // Runs every frame due within the next `seconds`; the clock ends at now + seconds.
    void advance(double seconds);
    // Runs frames until done() holds (checked before the first and after every frame time) or
    // limitSeconds have passed; returns whether it held.
    bool runUntil(const std::function<bool()>& done, double limitSeconds);

    // Called before the clock moves to a new frame time, with that time. A pacer may wait there
    // (for a real network, whose answers take wall time) before the devices run.
    void setPacer(std::function<void(double next)> pacer) { pacer_ = std::move(pacer); }

private:
    struct Member {
        Member(Device* d, double s, double o) : device(d), step(s), origin(o) {}
        Device* device;
        double step;
        double origin;
        std::uint64_t frames = 0;
        double nextAt = origin + step;  // origin + step * (frames + 1), kept as frames move
        void ran() {
            ++frames;
            nextAt = origin + step * static_cast<double>(frames + 1);
        }
    };
    // Runs the devices due at the earliest next frame time if it is not after `limit`.
    bool stepOnce(double limit);

    std::vector<Member> members_;
    std::uint64_t changes_ = 0;  // devices added or removed so far
    double now_ = 0;
    std::function<void(double)> pacer_;
};

using Lockstep = VirtualClock;

}  // namespace ludo::headless
