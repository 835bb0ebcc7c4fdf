// The profile window: pick an avatar from the built-in pictures (or the social picture when
// one is loaded) and edit the display name; saving writes both to the record and the menu.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class GameObject;
class Image;
class InputField;
class ProfilePictureController;
class StaticGameVariablesController;
class Text;

class EditProfileController : public Component {
public:
    Handle<InputField> changeName;
    Handle<GameObject> gridView;
    // Makes one avatar button (carrying a ProfilePictureController and a Button) at grid place n.
    std::function<ProfilePictureController&(GameObject& parent, int n)> buttonPrefab;
    std::string avatarIndex;
    Handle<Text> PlayerNameMain;
    Handle<Image> PlayerAvatarMain;
    Handle<StaticGameVariablesController> staticController;
    std::vector<Handle<Image>> buttons;

    void start() override;
    void ClickButton(const std::string& index, Handle<Image> border);
    void Save();
};

}  // namespace ludo
