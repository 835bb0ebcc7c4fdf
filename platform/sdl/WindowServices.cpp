// The window's device services.
#include "platform/sdl/WindowServices.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "base/Log.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/Window.h"

// Carries the device services over to SDL, the window and the desktop's opener. Clipboard calls go
// straight to SDL, while screenshots and quitting are passed on to the Window. Opening an address
// checks it, logs it, then spawns xdg-open; the process ids are kept so that finished openers can
// be collected without waiting.
extern char** environ;

namespace ludo::sdl {

void SdlClipboard::setText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) log(std::string("Clipboard: cannot set text: ") + SDL_GetError());
}

std::string SdlClipboard::text() const {
    // SDL hands over a copy the caller owns, so it is copied out before SDL_free; null becomes an
    // empty text.
    char* raw = SDL_GetClipboardText();
    std::string out = raw ? raw : "";
    SDL_free(raw);
    return out;
}

std::optional<Screenshot> WindowCapture::capture() { return window_.capture(); }

bool WindowCapture::captureToFile(const std::string& fileName) {
    std::filesystem::path p(fileName);
    if (p.is_relative()) p = window_.screenshotFolder() / p;
    return window_.saveScreenshot(p);
}

bool BrowserOpener::allowed(const std::string& a) {
    auto starts = [&](const char* s) { return a.rfind(s, 0) == 0; };
    if (!(starts("http://") || starts("https://"))) return false;
    // Control characters have no place in an address and could confuse the opener.
    for (unsigned char c : a)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

void BrowserOpener::open(const std::string& address) {
    reap();
    if (!allowed(address)) {
        log("Open address: refused (only http and https addresses are opened)");
        return;
    }
    log("Open address: " + address);
    if (!launch_) return;
    std::string program = "xdg-open";
    // posix_spawnp finds the end of the arguments by the closing nullptr.
    std::vector<char*> argv{program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        log("Open address: no desktop opener available");
        return;
    }
    children_.push_back(pid);
    reap();
}

void BrowserOpener::reap() {
    // The opener may run as long as the browser it starts; never wait for it, collect it later.
    std::erase_if(children_, [](int pid) {
        int status = 0;
        // Zero means still running and keeps the id; the id itself (collected) or -1 (no such
        // child) drops it.
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

void WindowApplication::quit() { window_.requestQuit(); }

void WindowApplication::setSleepTimeout(int seconds) {
    // Any other number just allows the screen saver again; its length is not used.
    if (seconds == kSleepNever)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void LoggedVibration::vibrate() { log("Vibrate"); }

void ClipboardShare::share(const std::string& text, const std::optional<Screenshot>&) {
    SdlClipboard().setText(text);
    log("Share: text copied to the clipboard");
}

}  // namespace ludo::sdl
