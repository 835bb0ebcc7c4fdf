// The connection-lost dialog: shown at start without a network, kept across scene loads,
// registered where the online manager looks for it, and its button quits.
#include <gtest/gtest.h>

#include "config/GameManager.h"
#include "match/ConnectionLostController.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/headless/HeadlessDevice.h"

using namespace ludo;

// Runs one script on a fresh headless device for each of two reachability values: without a
// network the canvas must be active after the first frame, with carrier data it must not be. The
// controller has to be found through both the game manager and the online ports, and to stay
// registered through a scene load. A click on its button must then count one quit, and destroying
// it must clear the registration.
TEST(ConnectionLost, ShowsWithoutNetworkSurvivesScenesAndQuits) {
    struct Case {
        Reachability reach;
        bool shown;
    };
    for (auto c : {Case{Reachability::NotReachable, true}, Case{Reachability::ViaCarrierData, false}}) {
        headless::HeadlessDevice device;
        Device::Scope scope(device);
        // Set before the controller is created, so that its first frame already sees this network
        // state.
        device.recorders().reachability->value = c.reach;
        device.engine().registerScene("Next", [](Engine& e) { e.createObject("Other"); });
        auto& controller = ConnectionLostController::create(device.engine());
        device.frame();
        EXPECT_EQ(controller.canvas->activeSelf(), c.shown);
        EXPECT_EQ(GameManager::Instance().connectionLost.get(), &controller);
        EXPECT_EQ(OnlinePorts::current().connectionLost.get(), static_cast<IConnectionLostWindow*>(&controller));
        device.engine().loadScene("Next");
        device.frame();
        device.frame();
        ASSERT_TRUE(GameManager::Instance().connectionLost);
        // With carrier data the dialog has not been shown yet, so it is opened by hand and both
        // cases reach the button the same way.
        controller.showDialog();
        auto* quit = device.engine().find("ConnectionLost/Dialog/QuitButton");
        ASSERT_TRUE(quit);
        quit->getComponent<Button>()->click();
        EXPECT_EQ(device.recorders().application->quits, 1);
        controller.destroy();
        device.frame();
        EXPECT_FALSE(GameManager::Instance().connectionLost);
    }
}
