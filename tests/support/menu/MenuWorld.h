// Headless devices running the game's real three scenes on one virtual clock and one set of
// in-process services, with helpers to press what a player would press.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/SeededCrypto.h"
#include "config/GameManager.h"
#include "online/PlayFabManager.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/VirtualClock.h"
#include "platform/inproc/InprocServices.h"

namespace ludo::menutest {

struct Player {
    std::unique_ptr<headless::HeadlessDevice> device;

    GameManager& gm() { return device->single<GameManager>(); }
    std::string scene() { return device->engine().activeScene(); }
    Device::Scope scope() { return Device::Scope(*device); }
    // An object by path from a root (inactive ones too); a missing one fails the test.
    GameObject* find(const std::string& path);
    // Whether the object is there and shown.
    bool shown(const std::string& path);
    // Presses the button at the path; returns whether it took the press.
    bool press(const std::string& path);
    // Types into the input field at the path, as the user would.
    void type(const std::string& path, const std::string& text);
    std::string text(const std::string& path);
    int coins() { return gm().myPlayerData.GetCoins(); }
};

class MenuWorld {
public:
    testsupport::SeededCrypto seeded{1};
    headless::VirtualClock clock;
    inproc::Services services;
    std::vector<std::unique_ptr<Player>> players;

    MenuWorld();

    // A device started at the login scene (as the app starts it), optionally with a preference
    // file that survives it.
    Player& start(const std::string& name, std::optional<std::filesystem::path> prefs = std::nullopt);
    // Switches a device off; the services keep its account.
    void stop(Player& p);

    bool runUntil(const std::function<bool()>& done, double limit) { return clock.runUntil(done, limit); }
    void advance(double seconds) { clock.advance(seconds); }

    // A fresh device logged in as a guest and waiting in the menu.
    Player& guestInMenu(const std::string& name);

private:
    int started_ = 0;
};

}  // namespace ludo::menutest
