// The small dialog that reports a missing network connection. Its object survives scene
// changes once started and registers itself in the shared state and as the online manager's
// connection-lost window, so the login's failure paths can show it from any scene.
#pragma once

#include "online/OnlinePorts.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Engine;
class GameObject;

class ConnectionLostController : public Component, public IConnectionLostWindow {
public:
    static constexpr const char* ObjectName = "ConnectionLost";

    Handle<GameObject> canvas;

    void start() override;
    void showDialog() override;
    void closeApp();
    // Removes the object (switching user).
    void destroy() override;

    // The object with its dialog and quit button, as the login scene places it.
    static ConnectionLostController& create(Engine& engine);
};

}  // namespace ludo
