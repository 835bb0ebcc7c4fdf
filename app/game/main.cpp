// ludo: the game in a window.
//
//   ludo                                  services of ludo-server at the configured address
//   ludo --server 127.0.0.1:7780          ... at this address
//   ludo --offline-services               services inside the process (no server, nothing kept)
//   ludo --screenshot shot.png --frames 300   run 300 frames of 1/30 s, save the window, exit
//   ludo --screenshot s.png --frames 200 --press 120:MenuScene/MenuCanvas/TwoPlayerButton
//                                         ... pressing a button on the way (for checking by eye)
//   ludo --auto-guest-bots                log in as guest and play quick matches against bots
//   ludo --auto-guest-bots --speed 8      ... with the game's clock running eight times as fast
//   ludo --auto-guest-bots --speed 20 --screenshot end.png --frames 9000 --until-finish
//                                         ... the screenshot of the first match's finish window
//
// Deployment settings (server address, title id, ...) come from the settings file and the
// environment (see config/DeploymentSettings.h); --server wins over both.
#include <CLI/CLI.hpp>
#include <algorithm>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game/Autopilot.h"
#include "app/game/PictureDownloads.h"
#include "config/DeploymentSettings.h"
#include "config/StaticStrings.h"
#include "match/GameGUIController.h"
#include "match/GameSceneLayout.h"
#include "menu/BackNavigation.h"
#include "menu/GameScenes.h"
#include "online/ControlAvatars.h"
#include "base/Log.h"
#include "platform/Realtime.h"
#include "platform/engine/Device.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Toggle.h"
#include "platform/inproc/InprocClients.h"
#include "platform/inproc/InprocServices.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetChat.h"
#include "platform/net/NetRealtime.h"
#include "platform/sdl/Window.h"

namespace {

struct Flags {
    std::string server;
    bool offlineServices = false;
    std::string screenshot;
    int frames = 0;
    bool autoGuestBots = false;
    bool software = false;
    int width = 450;
    int height = 800;
    std::string profile = "ludo";
    std::vector<std::string> presses;
    float speed = 1;
    bool untilFinish = false;
};

// "FRAME:PATH": press the button at PATH (or tap the toggle) when that frame is reached;
// "+FRAME:PATH" (with --until-finish): that many frames after the first finish window opened.
struct ScriptedPress {
    int frame;
    std::string path;
    bool afterFinish = false;
};

std::vector<ScriptedPress> parsePresses(const std::vector<std::string>& texts) {
    std::vector<ScriptedPress> out;
    for (const auto& t : texts) {
        auto colon = t.find(':');
        if (colon == std::string::npos) continue;
        try {
            const bool afterFinish = !t.empty() && t[0] == '+';
            out.push_back({std::stoi(t.substr(afterFinish ? 1 : 0, colon)), t.substr(colon + 1), afterFinish});
        } catch (const std::exception&) {
            std::cerr << "ludo: ignored --press " << t << "\n";
        }
    }
    return out;
}

void pressNow(ludo::Engine& engine, const std::string& path) {
    ludo::GameObject* o = engine.find(path);
    bool done = false;
    if (o) {
        if (auto* b = o->getComponent<ludo::Button>()) done = b->click();
        else if (auto* t = o->getComponent<ludo::Toggle>()) done = t->press();
    }
    if (!done) std::cerr << "ludo: nothing to press at " << path << "\n";
}

bool installNetwork(ludo::Device& device, const std::string& address) {
    ludo::net::NetOptions options;
    if (!ludo::net::setServerAddress(options, address)) {
        std::cerr << "ludo: not a host:port address: " << address << "\n";
        return false;
    }
    device.setService<ludo::IBackend>(std::make_unique<ludo::net::NetBackend>(options));
    device.setService<ludo::IRealtime>(std::make_unique<ludo::net::NetRealtime>(options));
    device.setService<ludo::IChat>(std::make_unique<ludo::net::NetChat>(options));
    return true;
}

void describeFlags(CLI::App& app, Flags& f) {
    app.add_option("--server", f.server, "host:port of ludo-server, or several nodes' comma-separated, tried in order "
                   "(default: the configured service address)");
    app.add_flag("--offline-services", f.offlineServices, "Run the services inside the game, without a server");
    app.add_option("--screenshot", f.screenshot, "Save a screenshot to this PNG file after --frames frames, then exit");
    app.add_option("--frames", f.frames, "Frames of 1/30 s to run before the screenshot")->check(CLI::NonNegativeNumber);
    app.add_flag("--auto-guest-bots", f.autoGuestBots, "Log in as guest and play quick matches against bots");
    app.add_flag("--software", f.software, "Use the software renderer");
    app.add_option("--width", f.width, "Window width in points")->check(CLI::PositiveNumber);
    app.add_option("--height", f.height, "Window height in points")->check(CLI::PositiveNumber);
    app.add_option("--press", f.presses, "FRAME:PATH, press a button or toggle at that frame (with --screenshot)");
    app.add_option("--speed", f.speed, "Game time per real second (1 = normal; more to reach a match's end sooner)")
        ->check(CLI::Range(0.1f, 50.0f));
    app.add_flag("--until-finish", f.untilFinish,
                 "With --screenshot: stop early, a second after the first finish window opens");
    app.add_option("--profile", f.profile, "Name of this device's preference file (several players on one machine)");
}

// The online services of the device: inside the process (kept in `local`, which must outlive
// the device's clients) or over the network. False when the address is unusable.
bool installServices(ludo::Device& device, const Flags& f, std::unique_ptr<ludo::inproc::Services>& local) {
    if (f.offlineServices) {
        local = std::make_unique<ludo::inproc::Services>();
        ludo::inproc::install(device, *local);
        return true;
    }
    return installNetwork(device, ludo::StaticStrings::ServiceAddress);
}

ludo::sdl::WindowOptions windowOptionsOf(const Flags& f) {
    ludo::sdl::WindowOptions options;
    options.title = "Ludo";
    options.width = f.width;
    options.height = f.height;
    options.software = f.software;
    return options;
}

// Screenshot mode: fixed steps, so the picture shows the same moment of the game however fast
// the machine is; the presses on the way, and an early stop a second after the first finish
// window when asked. The exit status of the process.
int screenshotAfterFrames(ludo::sdl::Window& window, ludo::Engine& engine, const Flags& f) {
    auto presses = parsePresses(f.presses);
    int finishSeenAt = -1;
    int lastAfterFinish = 0;  // a press counted from the finish window keeps the run going
    for (const auto& p : presses)
        if (p.afterFinish) lastAfterFinish = std::max(lastAfterFinish, p.frame);
    for (int i = 0; i < f.frames && window.step(1.0f / 30); ++i) {
        for (const auto& p : presses)
            if ((!p.afterFinish && p.frame == i) || (p.afterFinish && finishSeenAt >= 0 && i - finishSeenAt == p.frame))
                pressNow(engine, p.path);
        if (!f.untilFinish) continue;
        const ludo::GameGUIController* gui = ludo::findGameGUIController(engine);
        if (finishSeenAt < 0 && gui && gui->FinishWindowActive) finishSeenAt = i;
        if (finishSeenAt >= 0 && i - finishSeenAt >= 30 + lastAfterFinish) break;
    }
    bool saved = window.saveScreenshot(f.screenshot);
    if (!saved) std::cerr << "ludo: screenshot not saved: " << f.screenshot << "\n";
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Flags f;
    CLI::App app{"ludo: the Ludo game"};
    describeFlags(app, f);
    CLI11_PARSE(app, argc, argv);

    ludo::StaticStrings::apply(ludo::DeploymentSettings::loadFromSystem());
    if (!f.server.empty()) ludo::StaticStrings::ServiceAddress = f.server;

    // The in-process services must outlive the device whose clients use them.
    std::unique_ptr<ludo::inproc::Services> localServices;
    ludo::DeviceOptions options;
    options.name = f.profile;
    options.persistPreferences = true;
    ludo::Device device(options);
    ludo::Device::Scope scope(device);
    if (!installServices(device, f, localServices)) return 2;
    ludo::installPictureDownloads(device);

    ludo::sdl::Window window(device, windowOptionsOf(f));
    if (!window.ok()) {
        std::cerr << "ludo: no window: " << window.error() << "\n";
        return 1;
    }
    window.setPauseListener([&device](bool paused) { ludo::ControlAvatars::applicationPauseChanged(device, paused); });

    ludo::Engine& engine = device.engine();
    window.setBackListener([&engine] { return ludo::goBack(engine); });
    ludo::registerGameScenes(engine);
    engine.setTimeScale(f.speed);
    if (f.autoGuestBots) ludo::Autopilot::installIn(engine);
    engine.loadScene("LoginSplash");

    int status = 0;
    if (f.screenshot.empty())
        window.run();
    else
        status = screenshotAfterFrames(window, engine, f);
    engine.shutdown();
    return status;
}
