// Several headless devices on one virtual clock and one set of in-process services, each with
// the three scenes reduced to what the online code touches: the login scene makes the online
// manager, the menu scene carries the matchmaking screen, the game scene only marks its arrival.
// Screens of higher folders are recording doubles registered on their ports.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/SeededCrypto.h"
#include "config/GameManager.h"
#include "online/ControlAvatars.h"
#include "online/MatchmakingScreenLayout.h"
#include "online/OnlinePorts.h"
#include "online/PlayFabManager.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/VirtualClock.h"
#include "platform/inproc/InprocClients.h"
#include "platform/inproc/InprocServices.h"

namespace ludo::testing {

// Runs several devices in one process against shared services, with time that moves only when the
// test moves it. addDevice builds a device, connects it to the services and brings it to the login
// scene; loginToMenu takes it on to the menu, and runUntil or advance then drives all devices
// together. Calls from the online code to its screens end in ScreenDoubles, which writes them into
// the device's ScreenRecord for the test to read. Code that uses the current device's state must
// run under that device's scope.
struct ScreenRecord {
    int loadingShown = 0;
    int connectionLostShown = 0;
    int quickStarts = 0;
    struct Shown {
        int kind;
        std::string name, id, room;
        int table;
    };
    std::vector<Shown> invitations;
    std::vector<std::string> friendNames;
    std::vector<std::pair<int, std::string>> friendStatuses;
};

// The login screen's helper, the connection-lost window, the invitation dialog and the friends
// screen in one recording component.
class ScreenDoubles : public Component,
                      public ISignInScreen,
                      public IConnectionLostWindow,
                      public IInvitationDialog,
                      public IFriendsScreen {
public:
    // The record is kept outside the component, so its counts carry on when a scene change
    // replaces one double with the next.
    explicit ScreenDoubles(ScreenRecord& record) : record_(&record) {}
    // The login and the menu scene each create a double, so entering the menu points all four
    // ports at the new one.
    void onCreated() override {
        auto& ports = OnlinePorts::current();
        ports.signIn.set(this);
        ports.connectionLost.set(this);
        ports.invitationDialog.set(this);
        ports.friendsScreen.set(this);
    }
    void showLoadingCanvas() override { ++record_->loadingShown; }
    void startRandomGame() override {
        ++record_->quickStarts;
        // This call is passed on as well as counted, because the road into a room continues from
        // here. Without a manager it is only counted.
        if (auto* m = GameManager::Instance().playfabManager.get()) m->JoinRoomAndStartGame();
    }
    void destroy() override { gameObject().destroy(); }
    void showDialog() override { ++record_->connectionLostShown; }
    void showInvitationDialog(int kind, const std::string& name, const std::string& id, const std::string& room,
                              int table) override {
        record_->invitations.push_back({kind, name, id, room, table});
    }
    void addPlayFabFriends(const std::vector<std::string>&, const std::vector<std::string>& names,
                           const std::vector<std::string>&) override {
        // A new list replaces the old one, and later updateName calls index into it.
        record_->friendNames = names;
    }
    void showFriends() override {}
    void updateName(int index, const std::string& name, const std::string&) override {
        // A name for a row that is not in the list is dropped: with two friends, index 2 or -1
        // changes nothing.
        if (index >= 0 && static_cast<std::size_t>(index) < record_->friendNames.size())
            record_->friendNames[static_cast<std::size_t>(index)] = name;
    }
    void updateFriendStatus(int status, const std::string& id) override {
        record_->friendStatuses.push_back({status, id});
    }

private:
    // Not owned; it points into the OnlineDevice that holds the record.
    ScreenRecord* record_;
};

// Groups a device with its record. The accessors ask the device itself, so they work without an
// open scope; manager() and screen() return null while the GameManager has none.
struct OnlineDevice {
    std::unique_ptr<headless::HeadlessDevice> device;
    ScreenRecord screens;

    GameManager& gm() { return device->single<GameManager>(); }
    PlayFabManager* manager() { return gm().playfabManager.get(); }
    ControlAvatars* screen() { return gm().controlAvatars.get(); }
    std::string scene() { return device->engine().activeScene(); }
    // The caller must keep the result in a variable, since the scope ends when the returned object
    // is destroyed.
    Device::Scope scope() { return Device::Scope(*device); }
};

class OnlineWorld {
public:
    // The first member, so it is constructed before the services and destroyed after them.
    testsupport::SeededCrypto seeded{1};
    inproc::Services services;
    headless::VirtualClock clock;
    // Declared after the services and the clock, so the devices are destroyed before what they run
    // on.
    std::vector<std::unique_ptr<OnlineDevice>> devices;
    double latency = 0.02;

    // The services read the world's clock, so their time stands still until the test advances it.
    OnlineWorld() : services(inproc::ServicesOptions{.timeSource = [this] { return clock.now(); }}) {}

    // A device at the login scene, its online manager created.
    OnlineDevice& addDevice(std::string name, std::optional<std::filesystem::path> prefs = std::nullopt) {
        auto d = std::make_unique<OnlineDevice>();
        headless::HeadlessOptions options;
        options.name = name;
        // Gives 1000, 1017, 1034 and so on, so each device has its own random sequence, the same
        // in every run.
        options.seed = 1000 + devices.size() * 17;
        options.step = 1.0f / 30;
        options.preferencesFile = prefs;
        d->device = std::make_unique<headless::HeadlessDevice>(options);
        headless::HeadlessDevice& dev = *d->device;
        // Latency is read here, so changing it affects only devices added afterwards. The default
        // of 0.02 gives a jitter of 0.01.
        inproc::install(dev, services, {.latency = latency, .jitter = latency / 2, .seed = options.seed});
        Device::Scope scope(dev);
        AvatarPictureTable::current().avatars = {"avatar_0", "avatar_1", "avatar_2", "avatar_3"};
        // The scene builders run long after this function has returned, so they capture the
        // record's address and not the local pointer d. The record lies in the heap object, which
        // stays put when d moves into the list.
        ScreenRecord* record = &d->screens;
        Engine& engine = dev.engine();
        engine.registerScene("LoginSplash", [record](Engine& e) {
            PlayFabManager::createIn(e);
            e.createObject("Screens").addComponent<ScreenDoubles>(*record);
        });
        engine.registerScene("MenuScene", [record](Engine& e) {
            e.createObject("Screens").addComponent<ScreenDoubles>(*record);
            GameObject& screen = buildMatchmakingScreen(e);
            GameManager& gm = GameManager::Instance();
            // The online code finds the matchmaking screen through the GameManager, so both
            // handles are set as soon as the screen is built.
            gm.matchPlayerObject = screen.handle();
            gm.backButtonMatchPlayers = screen.findChild(matchmaking_layout::BackButton)->handle();
        });
        engine.registerScene("GameScene", [](Engine& e) { e.createObject("GameSceneMarker"); });
        engine.loadScene("LoginSplash");
        dev.frame();
        // The device joins the clock only after its first frame, and is stepped by it from then
        // on.
        clock.add(dev, options.step);
        devices.push_back(std::move(d));
        // The reference survives later addDevice calls, as the list holds pointers, but not
        // dropDevices.
        return *devices.back();
    }

    // Switches every device off (as a restart does); the services keep their data.
    void dropDevices() {
        // The clock must let go of a device before it is destroyed, or it would go on stepping an
        // object that is gone.
        for (auto& d : devices) clock.remove(*d->device);
        devices.clear();
    }

    bool runUntil(const std::function<bool()>& done, double limit) { return clock.runUntil(done, limit); }
    void advance(double seconds) { clock.advance(seconds); }

    // Guest login up to the menu scene.
    void loginToMenu(OnlineDevice& d) {
        {
            // The inner block closes this scope before the clock starts to run all the devices.
            auto s = d.scope();
            d.manager()->Login();
        }
        // A failed ASSERT leaves only this function, so the calling test continues unless it
        // checks for the failure itself.
        ASSERT_TRUE(runUntil([&] { return d.scene() == "MenuScene"; }, 10)) << d.device->name();
    }
};

}  // namespace ludo::testing
