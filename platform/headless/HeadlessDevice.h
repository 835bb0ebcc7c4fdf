// A Device for tests, simulations and headless tools: recorders installed as its device services,
// preferences in memory unless a file is given, a fixed seed, and a fixed frame step with
// advance() / runUntil() on its own virtual time. Several devices on one clock: VirtualClock.
#pragma once

#include <functional>

#include "platform/engine/Device.h"
#include "platform/headless/Recorders.h"

namespace ludo::headless {

struct HeadlessOptions {
    std::string name = "device";
    std::uint64_t seed = 1;
    float step = 1.0f / 60;
    std::optional<std::filesystem::path> preferencesFile{};  // none: in memory
};

class HeadlessDevice : public Device {
public:
    explicit HeadlessDevice(HeadlessOptions options = {});

    Recorders& recorders() { return recorders_; }
    float step() const { return step_; }
    void setStep(float step) { step_ = step; }

    // One frame of the configured step.
    void frame() { Device::frame(step_); }
    using Device::frame;
    // Runs frames of the step until `seconds` of virtual time have passed.
    void advance(double seconds);
    // Runs frames until done() holds (checked before the first and after every frame) or
    // limitSeconds have passed; returns whether it held.
    bool runUntil(const std::function<bool()>& done, double limitSeconds);
    double now() const { return now_; }

private:
    Recorders recorders_;
    float step_;
    double now_ = 0;
    double lastFrameAt_ = 0;
};

}  // namespace ludo::headless
