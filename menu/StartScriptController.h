// The login scene's first decision: with an account type stored on the device the splash
// (loading) screen shows while the stored login runs; otherwise the login screen with its choices.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class GameObject;
class Text;

class StartScriptController : public Component {
public:
    Handle<GameObject> splashCanvas;
    Handle<GameObject> LoginCanvas;
    Handle<GameObject> menuCanvas;
    Handle<GameObject> go;
    Handle<GameObject> fbButton;
    Handle<Text> fbLoginCoinText;
    Handle<Text> guestLoginCoinText;

    void onCreated() override;
    void HideAllElements();
};

}  // namespace ludo
