// A device with recorders and its own fixed-step virtual time.
#include "platform/headless/HeadlessDevice.h"

namespace ludo::headless {
namespace {
// Steps are floats (0.1f is a little over 0.1); a frame due "at" the target must still run.
constexpr double kEpsilon = 1e-6;

// A free function, because its result is needed to construct the Device base, before any member
// exists.
DeviceOptions deviceOptions(const HeadlessOptions& o) {
    DeviceOptions d;
    d.name = o.name;
    d.seed = o.seed;
    d.preferencesFile = o.preferencesFile;
    d.persistPreferences = false;
    return d;
}

template <class I, class R>
R* install(Device& d) {
    auto r = std::make_unique<R>();
    // Taken before the move, which leaves r empty.
    R* raw = r.get();
    d.setService<I>(std::move(r));
    return raw;
}
}  // namespace

HeadlessDevice::HeadlessDevice(HeadlessOptions options) : Device(deviceOptions(options)), step_(options.step) {
    recorders_.sounds = install<ISoundOutput, SoundRecorder>(*this);
    recorders_.vibrations = install<IVibration, VibrationRecorder>(*this);
    recorders_.clipboard = install<IClipboard, ClipboardRecorder>(*this);
    recorders_.addresses = install<IAddressOpener, AddressRecorder>(*this);
    recorders_.screenshots = install<IScreenCapture, ScreenCaptureRecorder>(*this);
    recorders_.shares = install<IShareSheet, ShareRecorder>(*this);
    recorders_.notifications = install<INotifications, NotificationRecorder>(*this);
    recorders_.application = install<IApplication, ApplicationRecorder>(*this);
    recorders_.reachability = install<IReachability, FakeReachability>(*this);
}

// Frames stay on the step grid whatever the size of the calls. With a step of 0.1, advance(0.25)
// runs frames at 0.1 and 0.2 and leaves now_ at 0.25; a further advance(0.05) runs the one at 0.3.
// The step must be positive for the loop to end.
void HeadlessDevice::advance(double seconds) {
    const double target = now_ + seconds;
    while (lastFrameAt_ + step_ <= target + kEpsilon) {
        lastFrameAt_ += step_;
        // Set before the frame, so code running in it reads the frame's own time from now().
        now_ = lastFrameAt_;
        Device::frame(step_);
    }
    now_ = target;
}

bool HeadlessDevice::runUntil(const std::function<bool()>& done, double limitSeconds) {
    const double end = now_ + limitSeconds;
    if (done()) return true;
    while (lastFrameAt_ + step_ <= end + kEpsilon) {
        lastFrameAt_ += step_;
        now_ = lastFrameAt_;
        Device::frame(step_);
        // On success now_ stays at the frame where done() first held; only a time-out moves it on
        // to the limit.
        if (done()) return true;
    }
    now_ = end;
    return false;
}

}  // namespace ludo::headless
