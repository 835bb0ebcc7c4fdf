// The connection-lost window on the online manager's port.
#include "menu/ConnectionLostPort.h"

#include "config/GameManager.h"
#include "match/ConnectionLostController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

void ConnectionLostPort::onCreated() { OnlinePorts::current().connectionLost.set(this); }

void ConnectionLostPort::showDialog() {
    // The window was made with the first scene; it must come out above the current one.
    gameObject().setAsLastSibling();
    if (auto* window = gameObject().getComponent<ConnectionLostController>()) window->showDialog();
}

void ConnectionLostPort::destroy() {
    if (auto* window = gameObject().getComponent<ConnectionLostController>()) window->destroy();
}

void ConnectionLostPort::ensureIn(Engine& engine) {
    if (OnlinePorts::current().connectionLost) return;
    GameObject* kept = engine.find(ConnectionLostController::ObjectName, true);
    if (kept && kept->kept() && !kept->isDestroying()) {
        kept->addComponent<ConnectionLostPort>();
        return;
    }
    ConnectionLostController& window = ConnectionLostController::create(engine);
    window.gameObject().addComponent<ConnectionLostPort>();
}

}  // namespace ludo
