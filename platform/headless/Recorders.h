// Headless device services that record what the game asked of the device, so tests can assert on
// sounds, vibrations, the clipboard, opened addresses, screenshots, shares, notifications, the
// sleep time-out and quitting; reachability is set by the test.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/DeviceServices.h"

namespace ludo::headless {

// Plays and stops go into separate lists, each in call order. Stopping leaves the entry in played,
// so count() covers every play of a clip, finished or not.
class SoundRecorder : public ISoundOutput {
public:
    struct Played {
        std::string clip;
        float volume;
        bool loop;
        int channel;
    };
    int play(const std::string& clip, float volume, bool loop) override;
    // Any number is recorded, even one play() never returned; compare it with Played::channel.
    void stop(int channel) override { stopped.push_back(channel); }
    int count(const std::string& clip) const;

    std::vector<Played> played;
    std::vector<int> stopped;

private:
    int next_ = 1;
};

class VibrationRecorder : public IVibration {
public:
    void vibrate() override { ++count; }
    int count = 0;
};

// text() returns value, while writes keeps every setText() in order. A test can assign value
// directly to stand for text copied elsewhere, without adding a write.
class ClipboardRecorder : public IClipboard {
public:
    void setText(const std::string& text) override {
        value = text;
        writes.push_back(text);
    }
    std::string text() const override { return value; }
    std::string value;
    std::vector<std::string> writes;
};

class AddressRecorder : public IAddressOpener {
public:
    void open(const std::string& address) override { opened.push_back(address); }
    std::vector<std::string> opened;
};

class ScreenCaptureRecorder : public IScreenCapture {
public:
    // A small grey picture of the size below.
    std::optional<Screenshot> capture() override;
    // Keeps the name and reports success, but writes no file and leaves captures unchanged.
    bool captureToFile(const std::string& fileName) override {
        files.push_back(fileName);
        return true;
    }
    // Read at each capture(), so a test can change the size between pictures.
    int width = 72;
    int height = 128;
    int captures = 0;
    std::vector<std::string> files;
};

class ShareRecorder : public IShareSheet {
public:
    struct Shared {
        std::string text;
        // Whether a picture came along; its pixels are not kept.
        bool withPicture;
    };
    void share(const std::string& text, const std::optional<Screenshot>& picture) override {
        shares.push_back({text, picture.has_value()});
    }
    std::vector<Shared> shares;
};

class NotificationRecorder : public INotifications {
public:
    void clearShown() override { ++clears; }
    void cancel(int id) override { cancelled.push_back(id); }
    int clears = 0;
    std::vector<int> cancelled;
};

class ApplicationRecorder : public IApplication {
public:
    // Only counted: the run goes on after a quit.
    void quit() override { ++quits; }
    void setSleepTimeout(int seconds) override { sleepTimeout = seconds; }
    int quits = 0;
    // Empty until the first call, which tells "never set" from a time-out of 0; later calls
    // overwrite it.
    std::optional<int> sleepTimeout;
};

class FakeReachability : public IReachability {
public:
    Reachability reachability() const override { return value; }
    // Starts as connected; a test assigns another value to change what the next query returns.
    Reachability value = Reachability::ViaLocalAreaNetwork;
};

// Observers of the recorders a HeadlessDevice installed (the device owns them).
struct Recorders {
    // All null until the HeadlessDevice constructor fills them in; being plain pointers, they must
    // not be used after the device is gone.
    SoundRecorder* sounds = nullptr;
    VibrationRecorder* vibrations = nullptr;
    ClipboardRecorder* clipboard = nullptr;
    AddressRecorder* addresses = nullptr;
    ScreenCaptureRecorder* screenshots = nullptr;
    ShareRecorder* shares = nullptr;
    NotificationRecorder* notifications = nullptr;
    ApplicationRecorder* application = nullptr;
    FakeReachability* reachability = nullptr;
};

}  // namespace ludo::headless
