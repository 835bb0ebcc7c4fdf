// Device services of the window: the system clipboard, screenshots of the window, opening web
// addresses in the browser, quitting and screen sleep, reachability, and the services a desktop
// has no counterpart for (vibration, share sheet, notifications), which log what they were asked.
// Each refers to its Window, which removes them from the device when it goes.
#pragma once

#include <string>
#include <vector>

#include "platform/DeviceServices.h"

namespace ludo::sdl {

class Window;

class SdlClipboard : public IClipboard {
public:
    void setText(const std::string& text) override;
    std::string text() const override;
};

class WindowCapture : public IScreenCapture {
public:
    explicit WindowCapture(Window& window) : window_(window) {}
    std::optional<Screenshot> capture() override;
    // A relative name goes into the window's screenshot folder.
    bool captureToFile(const std::string& fileName) override;

private:
    Window& window_;
};

// Opens http and https addresses with the desktop's opener, started directly with an argument
// vector (no shell); anything else is refused with a log line. With launching off it only logs.
class BrowserOpener : public IAddressOpener {
public:
    explicit BrowserOpener(bool launch) : launch_(launch) {}
    void open(const std::string& address) override;
    static bool allowed(const std::string& address);

private:
    void reap();
    bool launch_;
    std::vector<int> children_;  // openers started and not yet reaped
};

class WindowApplication : public IApplication {
public:
    explicit WindowApplication(Window& window) : window_(window) {}
    void quit() override;
    void setSleepTimeout(int seconds) override;

private:
    Window& window_;
};

class SettingReachability : public IReachability {
public:
    explicit SettingReachability(Reachability value) : value_(value) {}
    Reachability reachability() const override { return value_; }

private:
    Reachability value_;
};

class LoggedVibration : public IVibration {
public:
    void vibrate() override;
};

// A desktop has no share sheet: the text goes to the clipboard so it can be pasted anywhere.
class ClipboardShare : public IShareSheet {
public:
    void share(const std::string& text, const std::optional<Screenshot>& picture) override;
};

class NoNotifications : public INotifications {
public:
    void clearShown() override {}
    void cancel(int) override {}
};

}  // namespace ludo::sdl
