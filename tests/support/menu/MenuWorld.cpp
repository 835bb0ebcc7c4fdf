// Devices at the real login scene on one clock, and the player's presses.
#include "tests/support/menu/MenuWorld.h"

#include "menu/GameScenes.h"
#include "platform/inproc/InprocClients.h"

namespace ludo::menutest {

GameObject* Player::find(const std::string& path) {
    GameObject* o = device->engine().find(path, true);
    if (!o) ADD_FAILURE() << "no object " << path << " in " << scene();
    return o;
}

// A missing object is a plain false here, not a test failure as in find, so this can also check
// that something is absent.
bool Player::shown(const std::string& path) {
    GameObject* o = device->engine().find(path, true);
    return o && o->activeInHierarchy();
}

bool Player::press(const std::string& path) {
    GameObject* o = find(path);
    auto* b = o ? o->getComponent<Button>() : nullptr;
    if (!b) {
        ADD_FAILURE() << path << " is no button";
        return false;
    }
    return b->click();
}

void Player::type(const std::string& path, const std::string& text) {
    GameObject* o = find(path);
    auto* f = o ? o->getComponent<InputField>() : nullptr;
    // The assertion returns from this function on a null field, so the next line never
    // dereferences it.
    ASSERT_TRUE(f) << path << " is no input field";
    EXPECT_TRUE(f->type(text)) << path << " took no typing";
}

// After a failed lookup the result is an empty string, the same as for an empty field; only the
// recorded failure tells them apart.
std::string Player::text(const std::string& path) {
    GameObject* o = find(path);
    if (!o) return {};
    if (auto* f = o->getComponent<InputField>()) return f->text();
    if (auto* t = o->getComponent<Text>()) return t->text();
    ADD_FAILURE() << path << " has no text";
    return {};
}

namespace {
inproc::ServicesOptions onClock(headless::VirtualClock& clock) {
    inproc::ServicesOptions options;
    options.timeSource = [&clock] { return clock.now(); };
    return options;
}
}  // namespace

// The services' time source keeps a reference to clock, so clock must stay declared before
// services: it is then built first and destroyed last.
MenuWorld::MenuWorld() : services(onClock(clock)) {}

Player& MenuWorld::start(const std::string& name, std::optional<std::filesystem::path> prefs) {
    auto p = std::make_unique<Player>();
    headless::HeadlessOptions options;
    options.name = name;
    // The count never drops on stop, so successive starts get 77, 90, 103 and the same start order
    // repeats the same seeds.
    options.seed = 77 + static_cast<std::uint64_t>(started_++) * 13;
    options.step = 1.0f / 30;
    options.preferencesFile = prefs;
    p->device = std::make_unique<headless::HeadlessDevice>(options);
    inproc::ClientOptions latency;
    latency.latency = 0.03;
    latency.jitter = 0.01;
    latency.seed = options.seed;
    inproc::install(*p->device, services, latency);
    {
        Device::Scope scope(*p->device);
        registerGameScenes(p->device->engine());
        p->device->engine().loadScene("LoginSplash");
    }
    p->device->frame();
    clock.add(*p->device, options.step);
    // The vector holds pointers, so the returned reference stays valid when later starts make it
    // grow.
    players.push_back(std::move(p));
    return *players.back();
}

void MenuWorld::stop(Player& p) {
    // The clock was given this device by reference, so it lets go before the reset destroys it.
    // The Player stays in players with a null device, and its helpers must not be called
    // afterwards.
    clock.remove(*p.device);
    p.device.reset();
}

Player& MenuWorld::guestInMenu(const std::string& name) {
    Player& p = start(name);
    EXPECT_TRUE(p.press("LoginScene/LoginCanvas/GuestLoginButton"));
    EXPECT_TRUE(runUntil([&] { return p.scene() == "MenuScene"; }, 10)) << name << " never reached the menu";
    // The menu's first frame publishes its screens.
    advance(0.5);
    return p;
}

}  // namespace ludo::menutest
