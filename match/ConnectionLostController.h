// The small dialog that reports a missing network connection. It is the online manager's
// connection-lost window from the moment it is created, and its object survives scene changes
// once started, so the login's failure paths and a lost connection can show it from any scene.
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

    void onCreated() override;
    void start() override;
    // Shows the dialog above whatever scene is loaded now.
    void showDialog() override;
    void closeApp();
    // Removes the object (switching user).
    void destroy() override;

    // The object with its dialog and quit button, as the login scene places it.
    static ConnectionLostController& create(Engine& engine);
    // The window of this device: the kept one of an earlier login scene, or a new one.
    static void ensureIn(Engine& engine);
};

}  // namespace ludo
