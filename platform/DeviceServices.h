// Small interfaces for what the game needs from the device around the engine: sound output,
// clipboard, screen capture, opening an address, the application itself (quit, screen sleep),
// network reachability, vibration, the share sheet and local notifications. A Device holds one
// implementation of each (window, headless recorder, ...); game code reaches them through
// `Device::current().service<I>()` and does nothing when a service is not installed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ludo {

// A service that must be serviced once per frame (answers are delivered between frames from
// inside poll()). The Device polls every installed service that also implements this.
class IPolledService {
public:
    virtual ~IPolledService() = default;
    virtual void poll() = 0;
};

class ISoundOutput {
public:
    virtual ~ISoundOutput() = default;
    // Starts a clip by name at the given effective volume (source volume times master volume).
    // Returns a channel id for stop().
    virtual int play(const std::string& clip, float volume, bool loop) = 0;
    virtual void stop(int channel) = 0;
};

class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual void setText(const std::string& text) = 0;
    virtual std::string text() const = 0;
};

// An RGBA image of the screen, 8 bits per channel, rows top to bottom.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

class IScreenCapture {
public:
    virtual ~IScreenCapture() = default;
    // The last drawn frame, or nothing when the device cannot capture.
    virtual std::optional<Screenshot> capture() = 0;
    // Saves the last drawn frame as a PNG file in the user's data directory.
    virtual bool captureToFile(const std::string& fileName) = 0;
};

class IAddressOpener {
public:
    virtual ~IAddressOpener() = default;
    // Opens a web or store address in the device's browser or store.
    virtual void open(const std::string& address) = 0;
};

// Screen sleep time-out values besides a number of seconds.
inline constexpr int kSleepNever = -1;
inline constexpr int kSleepSystemSetting = -2;

class IApplication {
public:
    virtual ~IApplication() = default;
    virtual void quit() = 0;
    virtual void setSleepTimeout(int seconds) = 0;
};

enum class Reachability { NotReachable, ViaCarrierData, ViaLocalAreaNetwork };

class IReachability {
public:
    virtual ~IReachability() = default;
    virtual Reachability reachability() const = 0;
};

class IVibration {
public:
    virtual ~IVibration() = default;
    virtual void vibrate() = 0;
};

class IShareSheet {
public:
    virtual ~IShareSheet() = default;
    // Offers the text (and the picture, when given) to the platform's share sheet.
    virtual void share(const std::string& text, const std::optional<Screenshot>& picture) = 0;
};

class INotifications {
public:
    virtual ~INotifications() = default;
    // Removes every notification the device is showing.
    virtual void clearShown() = 0;
    // Cancels the scheduled notification with this id.
    virtual void cancel(int id) = 0;
};

}  // namespace ludo
