// The own avatar on the matchmaking screen and the preparation of the screen for a new search.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class GameObject;
class Image;
class Text;

class SetMyData : public Component {
public:
    Handle<Image> avatar;
    Handle<Text> name;
    Handle<GameObject> matchCanvas;
    Handle<GameObject> controlAvatars;  // the object carrying ControlAvatars
    Handle<GameObject> backButton;

    void MatchPlayer();
    void setBackButton(bool active);
};

}  // namespace ludo
