// Connection-lost dialog.
#include "match/ConnectionLostController.h"

#include "config/GameManager.h"
#include "platform/DeviceServices.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

namespace ludo {

// Registers the window in OnlinePorts on creation, which is what lets ensureIn see that one
// already exists.
void ConnectionLostController::onCreated() { OnlinePorts::current().connectionLost.set(this); }

// Makes the window outlast scene loads and publishes it to GameManager. The dialog opens at once
// if the device is already offline; without a reachability service it stays hidden.
void ConnectionLostController::start() {
    engine().keepAcrossLoads(gameObject());
    GameManager::Instance().connectionLost = Handle<ConnectionLostController>(this);
    if (auto* reach = device().service<IReachability>();
        reach && reach->reachability() == Reachability::NotReachable)
        showDialog();
}

void ConnectionLostController::showDialog() {
    // The window was made with the first scene; it must come out above the current one.
    gameObject().setAsLastSibling();
    if (canvas) canvas->setActive(true);
}

void ConnectionLostController::closeApp() {
    if (auto* app = device().service<IApplication>()) app->quit();
}

void ConnectionLostController::destroy() { gameObject().destroy(); }

// The controller sits on the root and canvas points to the Dialog child, so hiding the dialog
// leaves the root and its controller active. The dialog starts hidden and waits for showDialog.
ConnectionLostController& ConnectionLostController::create(Engine& engine) {
    auto& root = engine.createObject(ObjectName);
    auto& c = root.addComponent<ConnectionLostController>();
    auto& dialog = root.createChild("Dialog");
    dialog.transform().size = {560, 320};
    dialog.addComponent<Image>("dialog_background");
    auto& message = dialog.createChild("Message");
    // The message has a box of its own, so it wraps inside the dialog; the button goes below it.
    message.transform().position = {0, 45};
    message.transform().size = {500, 180};
    message.addComponent<Text>("No internet connection. Check your network and start the game again.");
    auto& quit = dialog.createChild("QuitButton");
    // The centres lie 145 apart and the half-heights add up to 90 + 40 = 130, which leaves 15
    // units between message and button.
    quit.transform().position = {0, -100};
    quit.transform().size = {220, 80};
    quit.addComponent<Image>("button_green");
    auto& caption = quit.createChild("Label");
    caption.transform().size = {200, 70};
    caption.addComponent<Text>("OK");
    // The listener holds a handle and tests it, so a click after the controller is gone does
    // nothing.
    Handle<ConnectionLostController> self(&c);
    quit.addComponent<Button>().addClickListener([self] {
        if (self) self->closeApp();
    });
    dialog.setActive(false);
    c.canvas = Handle<GameObject>(&dialog);
    return c;
}

// Can be called repeatedly: a registered window ends it at once. Otherwise a surviving window is
// registered again, and a new one is built only when none is found.
void ConnectionLostController::ensureIn(Engine& engine) {
    if (OnlinePorts::current().connectionLost) return;
    GameObject* kept = engine.find(ObjectName, true);
    // A window that is not kept across loads, or is already being destroyed, would soon disappear,
    // so it is not reused.
    auto* window = kept && kept->kept() && !kept->isDestroying() ? kept->getComponent<ConnectionLostController>() : nullptr;
    if (window)
        OnlinePorts::current().connectionLost.set(window);
    else
        create(engine);
}

}  // namespace ludo
