// Puts the connection-lost window of the match on the online manager's port, so a failed login
// or a lost connection can show it from any scene. It lives on the window's own (kept) object.
#pragma once

#include "online/OnlinePorts.h"
#include "platform/engine/Component.h"

namespace ludo {

class Engine;

class ConnectionLostPort : public Component, public IConnectionLostWindow {
public:
    void onCreated() override;
    void showDialog() override;
    void destroy() override;

    // The window with its port, made once per device: a kept window from an earlier login scene
    // is reused.
    static void ensureIn(Engine& engine);
};

}  // namespace ludo
